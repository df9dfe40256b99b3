#include "NM33ControlSVC_impl.h"

// Initial value, lowest and highest stored value, fallback for any other.
NM33ChangeModeSVC_impl::NM33ChangeModeSVC_impl()
    : m_value(0, 0, 2, 0)
{ }
NM33ChangeModeSVC_impl::~NM33ChangeModeSVC_impl() { }
void NM33ChangeModeSVC_impl::SetNM33ChangeMode(CORBA::Long mode)
{
    m_value.set(mode);
}
CORBA::Long NM33ChangeModeSVC_impl::GetNM33ChangeMode()
{
    return m_value.get();
}

NM33CaptureModeSVC_impl::NM33CaptureModeSVC_impl()
    : m_value(1, 0, 1, 1)
{ }
NM33CaptureModeSVC_impl::~NM33CaptureModeSVC_impl() { }
void NM33CaptureModeSVC_impl::SetNM33CaptureMode(CORBA::Long mode)
{
    m_value.set(mode);
}
CORBA::Long NM33CaptureModeSVC_impl::GetNM33CaptureMode()
{
    return m_value.get();
}

NM33CaptureTriggerSVC_impl::NM33CaptureTriggerSVC_impl()
    : m_value(0, 0, 1, 0)
{ }
NM33CaptureTriggerSVC_impl::~NM33CaptureTriggerSVC_impl() { }
void NM33CaptureTriggerSVC_impl::ReqNM33CaptureTrigger(CORBA::Long trigger)
{
    m_value.set(trigger);
}
CORBA::Long NM33CaptureTriggerSVC_impl::GetNM33CaptureTrigger()
{
    return m_value.get();
}

NM33CameraResetSVC_impl::NM33CameraResetSVC_impl()
    : m_value(0, 0, 1, 0)
{ }
NM33CameraResetSVC_impl::~NM33CameraResetSVC_impl() { }
void NM33CameraResetSVC_impl::ReqNM33CaptureReset(CORBA::Long reset)
{
    m_value.set(reset);
}
CORBA::Long NM33CameraResetSVC_impl::GetNM33CaptureReset()
{
    return m_value.get();
}
