#pragma once
// Servants of the capture component's control services. Each holds one value
// written whole by ORB threads and read whole by the execution context.

#include "ControlValue.h"
#include "NM33Control.hh"

class NM33ChangeModeSVC_impl : public virtual POA_NM33CameraControlServ::NM33ChangeMode,
                               public virtual PortableServer::RefCountServantBase {
public:
    NM33ChangeModeSVC_impl();
    virtual ~NM33ChangeModeSVC_impl();
    virtual void SetNM33ChangeMode(CORBA::Long mode);
    virtual CORBA::Long GetNM33ChangeMode();
    // Runs after every set (see skyplan::ControlValue::onSet).
    void onSet(std::function<void()> hook) { m_value.onSet(std::move(hook)); }

private:
    skyplan::ControlValue m_value;
};

class NM33CaptureModeSVC_impl : public virtual POA_NM33CameraControlServ::NM33CaptureMode,
                                public virtual PortableServer::RefCountServantBase {
public:
    NM33CaptureModeSVC_impl();
    virtual ~NM33CaptureModeSVC_impl();
    virtual void SetNM33CaptureMode(CORBA::Long mode);
    virtual CORBA::Long GetNM33CaptureMode();
    // Runs after every set (see skyplan::ControlValue::onSet).
    void onSet(std::function<void()> hook) { m_value.onSet(std::move(hook)); }

private:
    skyplan::ControlValue m_value;
};

class NM33CaptureTriggerSVC_impl : public virtual POA_NM33CameraControlServ::NM33CaptureTrigger,
                                   public virtual PortableServer::RefCountServantBase {
public:
    NM33CaptureTriggerSVC_impl();
    virtual ~NM33CaptureTriggerSVC_impl();
    virtual void ReqNM33CaptureTrigger(CORBA::Long trigger);
    virtual CORBA::Long GetNM33CaptureTrigger();
    // Runs after every set (see skyplan::ControlValue::onSet).
    void onSet(std::function<void()> hook) { m_value.onSet(std::move(hook)); }

private:
    skyplan::ControlValue m_value;
};

class NM33CameraResetSVC_impl : public virtual POA_NM33CameraSystemContServ::NM33CameraReset,
                                public virtual PortableServer::RefCountServantBase {
public:
    NM33CameraResetSVC_impl();
    virtual ~NM33CameraResetSVC_impl();
    virtual void ReqNM33CaptureReset(CORBA::Long reset);
    virtual CORBA::Long GetNM33CaptureReset();
    // Runs after every set (see skyplan::ControlValue::onSet).
    void onSet(std::function<void()> hook) { m_value.onSet(std::move(hook)); }

private:
    skyplan::ControlValue m_value;
};
