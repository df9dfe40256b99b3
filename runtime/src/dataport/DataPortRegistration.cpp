// RTObject_impl's data-port registration: a data port is an ordinary port of
// the component once its name is set, and takes the process's data-port
// settings (stall bound, give-up time, duplicates).
#include <rtm/InPortBase.h>
#include <rtm/Manager.h>
#include <rtm/OutPortBase.h>
#include <rtm/RTObject.h>

#include "coil/Log.h"
#include "component/ComponentPortLimits.h"

namespace RTC {

bool RTObject_impl::addInPort(const char* name, InPortBase& inport)
{
    if (name && *name)
        inport.setName(name);
    if (m_manager)
        inport.applySettings(m_manager->getConfig());
    std::string problem;
    inport.setMaxRecordSize(maxRecordSizeSetting(m_properties, plainPortName(inport),
                                                 omniORB::giopMaxMsgSize(), problem));
    if (!problem.empty())
        log::warn(getInstanceName() + ": " + problem);
    return addPort(inport);
}

bool RTObject_impl::addOutPort(const char* name, OutPortBase& outport)
{
    if (name && *name)
        outport.setName(name);
    if (m_manager)
        outport.applySettings(m_manager->getConfig());
    return addPort(outport);
}

} // namespace RTC
