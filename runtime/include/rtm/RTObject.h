// RTC::RTObject_impl: the servant of one RT-component
// (OpenRTM::DataFlowComponent, hence RTC::RTObject with its SDO base). It
// owns the component's execution context, ports and configuration, and
// calls the lifecycle actions that a component overrides.
#pragma once

#include <rtm/RTC.h>
#include <rtm/ConfigAdmin.h>
#include <rtm/Factory.h>
#include <rtm/idl/OpenRTMSkel.h>
#include <coil/Properties.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SDOPackage {
class Configuration_impl;
}

namespace RTC {

typedef ExecutionContextHandle_t UniqueId;

class PortBase;
class InPortBase;
class OutPortBase;
class PeriodicExecutionContext;
class LifecycleTarget;

class RTObject_impl : public virtual POA_OpenRTM::DataFlowComponent,
                      public virtual PortableServer::RefCountServantBase {
public:
    explicit RTObject_impl(Manager* manager);
    ~RTObject_impl() override;
    RTObject_impl(const RTObject_impl&) = delete;
    RTObject_impl& operator=(const RTObject_impl&) = delete;

    // Lifecycle actions; each returns RTC_OK unless overridden. They run one
    // at a time: onInitialize/onFinalize on the manager's thread, the others
    // on the execution context's thread. An exception leaving one counts as
    // RTC_ERROR.
    virtual ReturnCode_t onInitialize();
    virtual ReturnCode_t onFinalize();
    virtual ReturnCode_t onStartup(UniqueId ec_id);
    virtual ReturnCode_t onShutdown(UniqueId ec_id);
    virtual ReturnCode_t onActivated(UniqueId ec_id);
    virtual ReturnCode_t onDeactivated(UniqueId ec_id);
    virtual ReturnCode_t onExecute(UniqueId ec_id);
    virtual ReturnCode_t onAborting(UniqueId ec_id);
    virtual ReturnCode_t onError(UniqueId ec_id);
    virtual ReturnCode_t onReset(UniqueId ec_id);
    virtual ReturnCode_t onStateUpdate(UniqueId ec_id);
    virtual ReturnCode_t onRateChanged(UniqueId ec_id);

    // RTC::ComponentAction: answer PRECONDITION_NOT_MET to remote callers; the
    // component's own execution context runs the actions above directly.
    ReturnCode_t on_initialize() override;
    ReturnCode_t on_finalize() override;
    ReturnCode_t on_startup(ExecutionContextHandle_t exec_handle) override;
    ReturnCode_t on_shutdown(ExecutionContextHandle_t exec_handle) override;
    ReturnCode_t on_activated(ExecutionContextHandle_t exec_handle) override;
    ReturnCode_t on_deactivated(ExecutionContextHandle_t exec_handle) override;
    ReturnCode_t on_aborting(ExecutionContextHandle_t exec_handle) override;
    ReturnCode_t on_error(ExecutionContextHandle_t exec_handle) override;
    ReturnCode_t on_reset(ExecutionContextHandle_t exec_handle) override;
    // RTC::DataFlowComponentAction
    ReturnCode_t on_execute(ExecutionContextHandle_t exec_handle) override;
    ReturnCode_t on_state_update(ExecutionContextHandle_t exec_handle) override;
    ReturnCode_t on_rate_changed(ExecutionContextHandle_t exec_handle) override;

    // RTC::LightweightRTObject
    ReturnCode_t initialize() override;
    ReturnCode_t finalize() override;
    CORBA::Boolean is_alive(ExecutionContext_ptr exec_context) override;
    ReturnCode_t exit() override;
    ExecutionContextHandle_t attach_context(ExecutionContext_ptr exec_context) override;
    ReturnCode_t detach_context(ExecutionContextHandle_t exec_handle) override;
    // New reference of the context of ec_id (0: the component's own), or nil.
    ExecutionContext_ptr get_context(ExecutionContextHandle_t exec_handle) override;
    ExecutionContextList* get_owned_contexts() override;
    ExecutionContextList* get_participating_contexts() override;
    ExecutionContextHandle_t get_context_handle(ExecutionContext_ptr cxt) override;

    // RTC::RTObject
    ComponentProfile* get_component_profile() override;
    PortServiceList* get_ports() override;

    // SDOPackage::SDOSystemElement, SDOPackage::SDO
    SDOPackage::OrganizationList* get_owned_organizations() override;
    char* get_sdo_id() override;
    char* get_sdo_type() override;
    SDOPackage::DeviceProfile* get_device_profile() override;
    SDOPackage::ServiceProfileList* get_service_profiles() override;
    SDOPackage::ServiceProfile* get_service_profile(const char* id) override;
    SDOPackage::SDOService_ptr get_sdo_service(const char* id) override;
    SDOPackage::Configuration_ptr get_configuration() override;
    SDOPackage::Monitoring_ptr get_monitoring() override;
    SDOPackage::OrganizationList* get_organizations() override;
    SDOPackage::NVList* get_status_list() override;
    CORBA::Any* get_status(const char* name) override;

    // Local API for component code.
    std::string getInstanceName();
    void setInstanceName(const char* instance_name);
    std::string getTypeName();
    std::string getCategory();
    // The component's properties: factory profile, config file, manager settings.
    coil::Properties& getProperties();
    void setProperties(const coil::Properties& prop);

    template <typename VarType>
    bool bindParameter(const char* param_name, VarType& var, const char* def_val,
                       bool (*trans)(VarType&, const char*) = coil::stringTo)
    {
        return m_configsets.bindParameter(param_name, var, def_val, trans);
    }
    ConfigAdmin& getConfigService() { return m_configsets; }

    // Adds a port: activates its servant, makes this component its owner and
    // prefixes its name with the instance name ("Comp0.Port").
    bool addPort(PortBase& port);
    bool removePort(PortBase& port);
    // Data ports (defined with the data-port implementation).
    bool addInPort(const char* name, InPortBase& inport);
    bool addOutPort(const char* name, OutPortBase& outport);

    // New reference of this component (nil before the manager activated it).
    RTObject_ptr getObjRef() const;

    // Ask the execution context ec_id to change this component's state.
    ReturnCode_t activate(UniqueId ec_id);
    ReturnCode_t deactivate(UniqueId ec_id);
    ReturnCode_t reset(UniqueId ec_id);
    // Runs the next execute cycle of the own context as soon as it can,
    // without moving its periodic ticks (an InPort's on-received callback
    // calls it so a record need not wait for the next tick). Any thread.
    void wakeExecution();
    // From onExecute: this cycle found nothing to do; the own context's
    // periodic ticks pause until wakeExecution, a state change or a second
    // has passed (see PeriodicExecutionContext::idleUntilWoken).
    void idleUntilWoken();

    // Used by the manager.
    void setObjRef(RTObject_ptr ref);
    // Creates and starts the component's own periodic execution context;
    // externally_triggered makes it run a cycle per tick() only.
    bool startExecutionContext(double rate, bool externally_triggered = false);
    // Deactivates (if active), stops the context, runs onFinalize and
    // deactivates every servant. Runs once; later calls return at once.
    void finalizeComponent();
    bool isFinalized() const { return m_finalized; }
    // Applies pending configuration changes (the execution context calls it
    // between cycles).
    void updateConfiguration();

protected:
    // The component's configuration sets, as the middleware's components
    // reach them (m_configsets.getActiveId(), m_configsets.update(...)).
    ConfigAdmin m_configsets;

private:
    friend class ComponentActions;
    // Runs one lifecycle action; an exception leaving it is logged in one
    // line and counts as RTC_ERROR. A template, so the cycle's two actions
    // per tick cost no allocation.
    template <class Action>
    ReturnCode_t guarded(const char* action_name, const Action& action);
    void deactivateSelf();
    void prefixPortName(PortBase& port);
    // The port's name without the "Instance0." prefix.
    std::string plainPortName(const PortBase& port) const;

    Manager* m_manager;
    RTObject_var m_objref;
    coil::Properties m_properties;
    std::string m_instanceName;
    std::unique_ptr<SDOPackage::Configuration_impl> m_sdoConfig;
    SDOPackage::Configuration_var m_sdoConfigRef;
    std::unique_ptr<LifecycleTarget> m_actions;
    std::unique_ptr<PeriodicExecutionContext> m_ec;
    std::vector<PortBase*> m_ports;
    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_finalized{false};
    std::atomic<bool> m_exitRequested{false};
};

// The middleware's name of the component servant's class.
typedef RTObject_impl RtcBase;

} // namespace RTC
