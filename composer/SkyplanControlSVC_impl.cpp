#include "SkyplanControlSVC_impl.h"

// initial value, lowest, highest, fallback
SkyplanComposeModeSVC_impl::SkyplanComposeModeSVC_impl()
    : m_value(0, 0, 1, 0)
{ }
SkyplanComposeModeSVC_impl::~SkyplanComposeModeSVC_impl() = default;
void SkyplanComposeModeSVC_impl::SetSkyplanComposeMode(CORBA::Long mode)
{
    m_value.set(mode);
}
CORBA::Long SkyplanComposeModeSVC_impl::GetSkyplanComposeMode()
{
    return m_value.get();
}

SkyplanCaptureModeSVC_impl::SkyplanCaptureModeSVC_impl()
    : m_value(1, 0, 1, 1)
{ }
SkyplanCaptureModeSVC_impl::~SkyplanCaptureModeSVC_impl() = default;
void SkyplanCaptureModeSVC_impl::SetSkyplanCaptureMode(CORBA::Long mode)
{
    m_value.set(mode);
}
CORBA::Long SkyplanCaptureModeSVC_impl::GetSkyplanCaptureMode()
{
    return m_value.get();
}

SkyplanCaptureTriggerSVC_impl::SkyplanCaptureTriggerSVC_impl()
    : m_value(0, 0, 1, 0)
{ }
SkyplanCaptureTriggerSVC_impl::~SkyplanCaptureTriggerSVC_impl() = default;
void SkyplanCaptureTriggerSVC_impl::ReqSkyplanCaptureTrigger(CORBA::Long trigger)
{
    m_value.set(trigger);
}
CORBA::Long SkyplanCaptureTriggerSVC_impl::GetSkyplanCaptureTrigger()
{
    return m_value.get();
}

SkyplanProgressSVC_impl::SkyplanProgressSVC_impl()
    : m_value(0, 0, 1, 0)
{ }
SkyplanProgressSVC_impl::~SkyplanProgressSVC_impl() = default;
void SkyplanProgressSVC_impl::SetSkyplanProgressSts(CORBA::Long status)
{
    m_value.set(status);
}
CORBA::Long SkyplanProgressSVC_impl::GetSkyplanProgressSts()
{
    return m_value.get();
}

SkyplanResetSVC_impl::SkyplanResetSVC_impl()
    : m_value(0, 0, 1, 0)
{ }
SkyplanResetSVC_impl::~SkyplanResetSVC_impl() = default;
void SkyplanResetSVC_impl::ReqSkyplanReset(CORBA::Long request)
{
    m_value.set(request);
}
CORBA::Long SkyplanResetSVC_impl::GetSkyplanReset()
{
    return m_value.get();
}
