#include "NM33ControlSVC_impl.h"

#include "ControlValue.h"

using skyplan::storedControlValue;

NM33ChangeModeSVC_impl::NM33ChangeModeSVC_impl() : m_value(0) {}
NM33ChangeModeSVC_impl::~NM33ChangeModeSVC_impl() {}

void NM33ChangeModeSVC_impl::SetNM33ChangeMode(CORBA::Long mode)
{
  m_value = static_cast<CORBA::Long>(storedControlValue(mode, 0, 2, 0));
}

CORBA::Long NM33ChangeModeSVC_impl::GetNM33ChangeMode() { return m_value; }

NM33CaptureModeSVC_impl::NM33CaptureModeSVC_impl() : m_value(1) {}
NM33CaptureModeSVC_impl::~NM33CaptureModeSVC_impl() {}

void NM33CaptureModeSVC_impl::SetNM33CaptureMode(CORBA::Long mode)
{
  m_value = static_cast<CORBA::Long>(storedControlValue(mode, 0, 1, 1));
}

CORBA::Long NM33CaptureModeSVC_impl::GetNM33CaptureMode() { return m_value; }

NM33CaptureTriggerSVC_impl::NM33CaptureTriggerSVC_impl() : m_value(0) {}
NM33CaptureTriggerSVC_impl::~NM33CaptureTriggerSVC_impl() {}

void NM33CaptureTriggerSVC_impl::ReqNM33CaptureTrigger(CORBA::Long trigger)
{
  m_value = static_cast<CORBA::Long>(storedControlValue(trigger, 0, 1, 0));
}

CORBA::Long NM33CaptureTriggerSVC_impl::GetNM33CaptureTrigger() { return m_value; }

NM33CameraResetSVC_impl::NM33CameraResetSVC_impl() : m_value(0) {}
NM33CameraResetSVC_impl::~NM33CameraResetSVC_impl() {}

void NM33CameraResetSVC_impl::ReqNM33CaptureReset(CORBA::Long reset)
{
  m_value = static_cast<CORBA::Long>(storedControlValue(reset, 0, 1, 0));
}

CORBA::Long NM33CameraResetSVC_impl::GetNM33CaptureReset() { return m_value; }
