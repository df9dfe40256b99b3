// -*- C++ -*-
// ComposeModeClient: uses the composer's SkyplanComposeMode service through
// its service port "SkyplanControlServ": once a provider is connected it
// sets the mode to 1 and reads it back, then to 0.
#ifndef COMPOSEMODECLIENT_H
#define COMPOSEMODECLIENT_H

#include <rtm/Manager.h>
#include <rtm/DataFlowComponentBase.h>
#include <rtm/CorbaPort.h>
#include <rtm/CorbaConsumer.h>
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>
#include <rtm/idl/BasicDataTypeSkel.h>

#include "SkyplanControlStub.h"

using namespace RTC;

class ComposeModeClient : public RTC::DataFlowComponentBase {
public:
    ComposeModeClient(RTC::Manager* manager);
    ~ComposeModeClient();

    virtual RTC::ReturnCode_t onInitialize();
    virtual RTC::ReturnCode_t onExecute(RTC::UniqueId ec_id);

protected:
    RTC::CorbaPort m_SkyplanControlServPort;
    RTC::CorbaConsumer<SkyplanControlServ::SkyplanComposeMode> m_SkyplanComposeMode;

private:
    bool m_done;
};

extern "C" {
DLL_EXPORT void ComposeModeClientInit(RTC::Manager* manager);
};

#endif // COMPOSEMODECLIENT_H
