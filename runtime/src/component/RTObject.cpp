#include <rtm/RTObject.h>

#include <rtm/CorbaPort.h>
#include <rtm/InPortBase.h>
#include <rtm/Manager.h>
#include <rtm/PortBase.h>

#include "component/LifecycleStateMachine.h"
#include "coil/Log.h"
#include "component/ServantRelease.h"
#include "component/NVList.h"
#include "ec/PeriodicExecutionContext.h"
#include "component/ComponentPortLimits.h"
#include "component/SdoConfiguration.h"

#include <chrono>
#include <exception>
#include <thread>

namespace RTC {

template <class Action>
ReturnCode_t RTObject_impl::guarded(const char* action_name, const Action& action)
{
    try {
        return action();
    } catch (const std::exception& e) {
        log::error(getInstanceName() + ": " + action_name + " threw an exception (" + e.what() +
                   "); counted as RTC_ERROR");
    } catch (const CORBA::Exception& e) {
        log::error(getInstanceName() + ": " + action_name + " threw CORBA exception " + e._name() +
                   "; counted as RTC_ERROR");
    } catch (...) {
        log::error(getInstanceName() + ": " + action_name +
                   " threw an exception; counted as RTC_ERROR");
    }
    return RTC_ERROR;
}

// Connects the state machine to the component's overridable actions.
class ComponentActions : public LifecycleTarget {
public:
    explicit ComponentActions(RTObject_impl& component)
        : m_component(component)
    { }

    ReturnCode_t runAction(LifecycleAction action, ExecutionContextHandle_t id) override
    {
        const ReturnCode_t result = run(action, id);
        // Storage that large records left in the InPorts (their pools and the
        // bound variables) goes back to the system once the component stops
        // or starts over; the next records bring what they need.
        if (action == LifecycleAction::Deactivated || action == LifecycleAction::Reset)
            for (PortBase* port : m_component.m_ports)
                if (auto* in_port = dynamic_cast<InPortBase*>(port))
                    in_port->releaseStorage();
        return result;
    }

private:
    ReturnCode_t run(LifecycleAction action, ExecutionContextHandle_t id)
    {
        RTObject_impl& c = m_component;
        return c.guarded(actionName(action), [&]() -> ReturnCode_t {
            switch (action) {
            case LifecycleAction::Startup:
                return c.onStartup(id);
            case LifecycleAction::Shutdown:
                return c.onShutdown(id);
            case LifecycleAction::Activated:
                return c.onActivated(id);
            case LifecycleAction::Deactivated:
                return c.onDeactivated(id);
            case LifecycleAction::Execute:
                return c.onExecute(id);
            case LifecycleAction::StateUpdate:
                return c.onStateUpdate(id);
            case LifecycleAction::Aborting:
                return c.onAborting(id);
            case LifecycleAction::Error:
                return c.onError(id);
            case LifecycleAction::Reset:
                return c.onReset(id);
            case LifecycleAction::RateChanged:
                return c.onRateChanged(id);
            }
            return RTC_ERROR;
        });
    }

    RTObject_impl& m_component;
};

RTObject_impl::RTObject_impl(Manager* manager)
    : m_manager(manager)
    , m_objref(RTC::RTObject::_nil())
    , m_sdoConfig(new SDOPackage::Configuration_impl(m_configsets, [this] { wakeExecution(); }))
    , m_sdoConfigRef(SDOPackage::Configuration::_nil())
    , m_actions(new ComponentActions(*this))
{ }

RTObject_impl::~RTObject_impl()
{
    if (m_ec)
        m_ec->stopThread();
}

// Default lifecycle actions: nothing to do.
ReturnCode_t RTObject_impl::onInitialize()
{
    return RTC_OK;
}
ReturnCode_t RTObject_impl::onFinalize()
{
    return RTC_OK;
}
ReturnCode_t RTObject_impl::onStartup(UniqueId)
{
    return RTC_OK;
}
ReturnCode_t RTObject_impl::onShutdown(UniqueId)
{
    return RTC_OK;
}
ReturnCode_t RTObject_impl::onActivated(UniqueId)
{
    return RTC_OK;
}
ReturnCode_t RTObject_impl::onDeactivated(UniqueId)
{
    return RTC_OK;
}
ReturnCode_t RTObject_impl::onExecute(UniqueId)
{
    return RTC_OK;
}
ReturnCode_t RTObject_impl::onAborting(UniqueId)
{
    return RTC_OK;
}
ReturnCode_t RTObject_impl::onError(UniqueId)
{
    return RTC_OK;
}
ReturnCode_t RTObject_impl::onReset(UniqueId)
{
    return RTC_OK;
}
ReturnCode_t RTObject_impl::onStateUpdate(UniqueId)
{
    return RTC_OK;
}
ReturnCode_t RTObject_impl::onRateChanged(UniqueId)
{
    return RTC_OK;
}

// ComponentAction from outside: the actions run only on the component's own
// execution context, one at a time, so a remote caller is refused.
ReturnCode_t RTObject_impl::on_initialize()
{
    return PRECONDITION_NOT_MET;
}
ReturnCode_t RTObject_impl::on_finalize()
{
    return PRECONDITION_NOT_MET;
}
ReturnCode_t RTObject_impl::on_startup(ExecutionContextHandle_t)
{
    return PRECONDITION_NOT_MET;
}
ReturnCode_t RTObject_impl::on_shutdown(ExecutionContextHandle_t)
{
    return PRECONDITION_NOT_MET;
}
ReturnCode_t RTObject_impl::on_activated(ExecutionContextHandle_t)
{
    return PRECONDITION_NOT_MET;
}
ReturnCode_t RTObject_impl::on_deactivated(ExecutionContextHandle_t)
{
    return PRECONDITION_NOT_MET;
}
ReturnCode_t RTObject_impl::on_aborting(ExecutionContextHandle_t)
{
    return PRECONDITION_NOT_MET;
}
ReturnCode_t RTObject_impl::on_error(ExecutionContextHandle_t)
{
    return PRECONDITION_NOT_MET;
}
ReturnCode_t RTObject_impl::on_reset(ExecutionContextHandle_t)
{
    return PRECONDITION_NOT_MET;
}
ReturnCode_t RTObject_impl::on_execute(ExecutionContextHandle_t)
{
    return PRECONDITION_NOT_MET;
}
ReturnCode_t RTObject_impl::on_state_update(ExecutionContextHandle_t)
{
    return PRECONDITION_NOT_MET;
}
ReturnCode_t RTObject_impl::on_rate_changed(ExecutionContextHandle_t)
{
    return PRECONDITION_NOT_MET;
}

ReturnCode_t RTObject_impl::initialize()
{
    if (m_initialized)
        return PRECONDITION_NOT_MET;
    ReturnCode_t result = guarded("onInitialize", [this] { return onInitialize(); });
    if (result == RTC_OK)
        m_initialized = true;
    return result;
}

ReturnCode_t RTObject_impl::finalize()
{
    // A component may not be finalized while it takes part in an execution
    // context, and it always takes part in its own: use exit().
    return PRECONDITION_NOT_MET;
}

CORBA::Boolean RTObject_impl::is_alive(ExecutionContext_ptr exec_context)
{
    if (!m_ec || m_finalized || CORBA::is_nil(exec_context))
        return false;
    ExecutionContextService_var own = m_ec->getRef();
    try {
        return exec_context->_is_equivalent(own) && m_ec->ownerState() != CREATED_STATE;
    } catch (const CORBA::Exception&) {
        return false;
    }
}

ReturnCode_t RTObject_impl::exit()
{
    if (m_finalized || m_exitRequested.exchange(true))
        return PRECONDITION_NOT_MET;
    m_manager->requestComponentExit(this);
    return RTC_OK;
}

ExecutionContextHandle_t RTObject_impl::attach_context(ExecutionContext_ptr)
{
    // Taking part in other components' contexts is not supported.
    throw CORBA::NO_IMPLEMENT();
}

ReturnCode_t RTObject_impl::detach_context(ExecutionContextHandle_t exec_handle)
{
    return exec_handle == 0 ? PRECONDITION_NOT_MET : BAD_PARAMETER;
}

ExecutionContext_ptr RTObject_impl::get_context(ExecutionContextHandle_t exec_handle)
{
    if (exec_handle != 0 || !m_ec)
        return ExecutionContext::_nil();
    return m_ec->getRef();
}

ExecutionContextList* RTObject_impl::get_owned_contexts()
{
    ExecutionContextList_var list = new ExecutionContextList;
    if (m_ec) {
        list->length(1);
        list[0] = m_ec->getRef();
    }
    return list._retn();
}

ExecutionContextList* RTObject_impl::get_participating_contexts()
{
    return new ExecutionContextList;
}

ExecutionContextHandle_t RTObject_impl::get_context_handle(ExecutionContext_ptr cxt)
{
    if (m_ec && !CORBA::is_nil(cxt)) {
        ExecutionContextService_var own = m_ec->getRef();
        try {
            if (cxt->_is_equivalent(own))
                return 0;
        } catch (const CORBA::Exception&) { }
    }
    // No such context: a handle no context has.
    return 0xffffffffu;
}

ComponentProfile* RTObject_impl::get_component_profile()
{
    ComponentProfile_var profile = new ComponentProfile;
    profile->instance_name = getInstanceName().c_str();
    profile->type_name = m_properties.getProperty("type_name").c_str();
    profile->description = m_properties.getProperty("description").c_str();
    profile->version = m_properties.getProperty("version").c_str();
    profile->vendor = m_properties.getProperty("vendor").c_str();
    profile->category = m_properties.getProperty("category").c_str();
    profile->port_profiles.length(static_cast<CORBA::ULong>(m_ports.size()));
    for (CORBA::ULong i = 0; i < profile->port_profiles.length(); ++i)
        profile->port_profiles[i] = m_ports[i]->getProfile();
    profile->parent = RTC::RTObject::_nil();
    toNVList(profile->properties, m_properties);
    return profile._retn();
}

PortServiceList* RTObject_impl::get_ports()
{
    PortServiceList_var list = new PortServiceList;
    list->length(static_cast<CORBA::ULong>(m_ports.size()));
    for (CORBA::ULong i = 0; i < list->length(); ++i)
        list[i] = PortService::_duplicate(m_ports[i]->getPortRef());
    return list._retn();
}

std::string RTObject_impl::getInstanceName()
{
    return m_instanceName;
}

void RTObject_impl::setInstanceName(const char* instance_name)
{
    m_instanceName = instance_name ? instance_name : "";
    m_properties.setProperty("instance_name", m_instanceName);
    m_configsets.setOwnerName(m_instanceName);
    for (PortBase* port : m_ports)
        prefixPortName(*port);
}

std::string RTObject_impl::getTypeName()
{
    return m_properties.getProperty("type_name");
}

std::string RTObject_impl::getCategory()
{
    return m_properties.getProperty("category");
}

coil::Properties& RTObject_impl::getProperties()
{
    return m_properties;
}

void RTObject_impl::setProperties(const coil::Properties& prop)
{
    m_properties.merge(prop);
    if (m_properties.hasKey("instance_name"))
        m_instanceName = m_properties.getProperty("instance_name");
    m_configsets.loadSets(prop);
}

void RTObject_impl::prefixPortName(PortBase& port)
{
    if (m_instanceName.empty())
        return;
    const std::string prefix = m_instanceName + ".";
    const std::string& name = port.getName();
    if (name.compare(0, prefix.size(), prefix) != 0)
        port.setName((prefix + name).c_str());
}

std::string RTObject_impl::plainPortName(const PortBase& port) const
{
    const std::string prefix = m_instanceName + ".";
    const std::string& name = port.getName();
    return !m_instanceName.empty() && name.compare(0, prefix.size(), prefix) == 0
        ? name.substr(prefix.size())
        : name;
}

bool RTObject_impl::addPort(PortBase& port)
{
    for (PortBase* existing : m_ports) {
        if (existing == &port || existing->getName() == port.getName()) {
            log::error(getInstanceName() + ": a port named \"" + port.getName() +
                       "\" exists already");
            return false;
        }
    }
    PortableServer::POA_var poa = Manager::instance().getPOA();
    if (!port.activatePort(poa))
        return false;
    if (!CORBA::is_nil(m_objref))
        port.setOwner(m_objref);
    std::string problem;
    port.setConnectionLimit(connectionLimitSetting(m_properties, port.portType(),
                                                   plainPortName(port),
                                                   PortBase::kDefaultConnectionLimit, problem));
    if (!problem.empty())
        log::warn(getInstanceName() + ": " + problem);
    prefixPortName(port);
    m_ports.push_back(&port);
    return true;
}

bool RTObject_impl::removePort(PortBase& port)
{
    for (auto it = m_ports.begin(); it != m_ports.end(); ++it) {
        if (*it == &port) {
            port.deactivatePort();
            m_ports.erase(it);
            return true;
        }
    }
    return false;
}

RTObject_ptr RTObject_impl::getObjRef() const
{
    return RTC::RTObject::_duplicate(m_objref);
}

ReturnCode_t RTObject_impl::activate(UniqueId ec_id)
{
    if (ec_id != 0)
        return BAD_PARAMETER;
    return m_ec && !m_finalized ? m_ec->activateOwner() : PRECONDITION_NOT_MET;
}

ReturnCode_t RTObject_impl::deactivate(UniqueId ec_id)
{
    if (ec_id != 0)
        return BAD_PARAMETER;
    return m_ec && !m_finalized ? m_ec->deactivateOwner() : PRECONDITION_NOT_MET;
}

ReturnCode_t RTObject_impl::reset(UniqueId ec_id)
{
    if (ec_id != 0)
        return BAD_PARAMETER;
    return m_ec && !m_finalized ? m_ec->resetOwner() : PRECONDITION_NOT_MET;
}

void RTObject_impl::wakeExecution()
{
    if (m_ec)
        m_ec->wake();
}

void RTObject_impl::idleUntilWoken()
{
    if (m_ec)
        m_ec->idleUntilWoken();
}

void RTObject_impl::setObjRef(RTObject_ptr ref)
{
    m_objref = RTC::RTObject::_duplicate(ref);
    for (PortBase* port : m_ports)
        port->setOwner(m_objref);
    if (CORBA::is_nil(m_sdoConfigRef)) {
        try {
            PortableServer::POA_var poa = Manager::instance().getPOA();
            PortableServer::ObjectId_var id = poa->activate_object(m_sdoConfig.get());
            CORBA::Object_var obj = poa->id_to_reference(id);
            m_sdoConfigRef = SDOPackage::Configuration::_narrow(obj);
        } catch (const CORBA::Exception& e) {
            log::error(getInstanceName() +
                       ": cannot activate the configuration interface: " + e._name());
        }
    }
}

bool RTObject_impl::startExecutionContext(double rate, bool externally_triggered)
{
    if (m_ec)
        return true;
    m_ec.reset(new PeriodicExecutionContext(*this, *m_actions, rate, externally_triggered));
    PortableServer::POA_var poa = Manager::instance().getPOA();
    if (!m_ec->activateServant(poa)) {
        m_ec.reset();
        return false;
    }
    m_ec->startThread();
    return true;
}

void RTObject_impl::updateConfiguration()
{
    m_configsets.update();
}

void RTObject_impl::finalizeComponent()
{
    if (m_finalized.exchange(true))
        return;
    if (m_ec)
        m_ec->stopThread();
    guarded("onFinalize", [this] { return onFinalize(); });
    for (PortBase* port : m_ports) {
        port->deactivatePort();
        if (auto* corba_port = dynamic_cast<CorbaPort*>(port))
            corba_port->deactivateProviders();
    }
    if (m_ec)
        m_ec->deactivateServant();
    try {
        PortableServer::POA_var poa = Manager::instance().getPOA();
        if (!CORBA::is_nil(m_sdoConfigRef)) {
            PortableServer::ObjectId_var id = poa->servant_to_id(m_sdoConfig.get());
            poa->deactivate_object(id);
            awaitPoaRelease(*m_sdoConfig);
        }
    } catch (const CORBA::Exception&) { }
    deactivateSelf();
}

void RTObject_impl::deactivateSelf()
{
    try {
        PortableServer::POA_var poa = Manager::instance().getPOA();
        PortableServer::ObjectId_var id = poa->servant_to_id(this);
        poa->deactivate_object(id);
    } catch (const CORBA::Exception&) {
        return;
    }
    // Requests still running on this servant (the exit() that asked for
    // this, say) hold a reference; wait for them before the owner deletes it.
    for (int i = 0; i < 200 && _refcount_value() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace RTC
