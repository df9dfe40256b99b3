// Servants of the composer's control services.
//
// Each holds one control value in 0..1; any other argument stores the
// interface's fallback (1 for the capture mode, 0 for the others).
#pragma once

#include "ControlValue.h"
#include "SkyplanControl.hh"

class SkyplanComposeModeSVC_impl : public virtual POA_SkyplanControlServ::SkyplanComposeMode,
                                   public virtual PortableServer::RefCountServantBase {
public:
    SkyplanComposeModeSVC_impl();
    ~SkyplanComposeModeSVC_impl() override;
    void SetSkyplanComposeMode(CORBA::Long mode) override;
    CORBA::Long GetSkyplanComposeMode() override;
    void onSet(std::function<void()> hook) { m_value.onSet(std::move(hook)); }

private:
    skyplan::ControlValue m_value;
};

class SkyplanCaptureModeSVC_impl : public virtual POA_SkyplanControlServ::SkyplanCaptureMode,
                                   public virtual PortableServer::RefCountServantBase {
public:
    SkyplanCaptureModeSVC_impl();
    ~SkyplanCaptureModeSVC_impl() override;
    void SetSkyplanCaptureMode(CORBA::Long mode) override;
    CORBA::Long GetSkyplanCaptureMode() override;
    void onSet(std::function<void()> hook) { m_value.onSet(std::move(hook)); }

private:
    skyplan::ControlValue m_value;
};

class SkyplanCaptureTriggerSVC_impl : public virtual POA_SkyplanControlServ::SkyplanCaptureTrigger,
                                      public virtual PortableServer::RefCountServantBase {
public:
    SkyplanCaptureTriggerSVC_impl();
    ~SkyplanCaptureTriggerSVC_impl() override;
    void ReqSkyplanCaptureTrigger(CORBA::Long trigger) override;
    CORBA::Long GetSkyplanCaptureTrigger() override;
    void onSet(std::function<void()> hook) { m_value.onSet(std::move(hook)); }

private:
    skyplan::ControlValue m_value;
};

class SkyplanProgressSVC_impl : public virtual POA_SkyplanControlServ::SkyplanProgress,
                                public virtual PortableServer::RefCountServantBase {
public:
    SkyplanProgressSVC_impl();
    ~SkyplanProgressSVC_impl() override;
    void SetSkyplanProgressSts(CORBA::Long status) override;
    CORBA::Long GetSkyplanProgressSts() override;
    void onSet(std::function<void()> hook) { m_value.onSet(std::move(hook)); }

private:
    skyplan::ControlValue m_value;
};

class SkyplanResetSVC_impl : public virtual POA_SkyplanSystemContServ::SkyplanReset,
                             public virtual PortableServer::RefCountServantBase {
public:
    SkyplanResetSVC_impl();
    ~SkyplanResetSVC_impl() override;
    void ReqSkyplanReset(CORBA::Long request) override;
    CORBA::Long GetSkyplanReset() override;
    void onSet(std::function<void()> hook) { m_value.onSet(std::move(hook)); }

private:
    skyplan::ControlValue m_value;
};
