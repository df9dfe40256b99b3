// The periodic execution context a component owns: one thread that runs the
// component's state machine at the configured rate. State changes asked for
// from other threads are queued, run on this thread between cycles, and the
// caller waits for their result; asked for from the context's own thread
// (a lifecycle action resetting its component), they run right after the
// current action.
#pragma once

#include "component/LifecycleStateMachine.h"
#include "coil/WakeWord.h"

#include <rtm/idl/OpenRTMSkel.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace RTC {

class RTObject_impl;

class PeriodicExecutionContext : public virtual POA_OpenRTM::ExtTrigExecutionContextService,
                                 public virtual PortableServer::RefCountServantBase {
public:
    // externally_triggered: the middleware's ExtTrigExecutionContext; a cycle
    // runs only for each tick() (and wake()), never on the clock.
    PeriodicExecutionContext(RTObject_impl& owner, LifecycleTarget& target, double rate,
                             bool externally_triggered = false);
    ~PeriodicExecutionContext() override;
    PeriodicExecutionContext(const PeriodicExecutionContext&) = delete;
    PeriodicExecutionContext& operator=(const PeriodicExecutionContext&) = delete;

    bool activateServant(PortableServer::POA_ptr poa);
    void deactivateServant();
    // New reference (nil before activateServant).
    ExecutionContextService_ptr getRef();

    // Starts the thread (the component becomes INACTIVE) / deactivates the
    // component if active, runs onShutdown and joins the thread.
    void startThread();
    void stopThread();

    // Local requests on behalf of the owner.
    ReturnCode_t activateOwner() { return post(Request::Activate); }
    ReturnCode_t deactivateOwner() { return post(Request::Deactivate); }
    ReturnCode_t resetOwner() { return post(Request::Reset); }
    LifeCycleState ownerState() const { return m_machine.state(); }
    bool isOwnThread() const { return std::this_thread::get_id() == m_threadId.load(); }
    // Runs one cycle as soon as the current one (if any) has ended, without
    // moving the periodic ticks: input that has arrived need not wait for
    // the next tick. Any thread; wakes are counted up to a small bound.
    void wake();
    // From the owner's execute action: this cycle found nothing to do, and
    // only a wake() (a record, a control call) or a request brings work. The
    // periodic ticks pause until then, or for at most a second; an idle
    // component then costs next to nothing. Only while ACTIVE: errors and
    // recovery keep the ticks.
    void idleUntilWoken();

    // RTC::ExecutionContext
    CORBA::Boolean is_running() override;
    ReturnCode_t start() override;
    ReturnCode_t stop() override;
    CORBA::Double get_rate() override;
    ReturnCode_t set_rate(CORBA::Double rate) override;
    ReturnCode_t add_component(LightweightRTObject_ptr comp) override;
    ReturnCode_t remove_component(LightweightRTObject_ptr comp) override;
    ReturnCode_t activate_component(LightweightRTObject_ptr comp) override;
    ReturnCode_t deactivate_component(LightweightRTObject_ptr comp) override;
    ReturnCode_t reset_component(LightweightRTObject_ptr comp) override;
    LifeCycleState get_component_state(LightweightRTObject_ptr comp) override;
    ExecutionKind get_kind() override;
    // RTC::ExecutionContextService
    ExecutionContextProfile* get_profile() override;
    // OpenRTM::ExtTrigExecutionContextService: one cycle now, as wake().
    void tick() override;

private:
    enum class Request { Activate, Deactivate, Reset, RateChanged, Start, Stop };
    struct Pending {
        Request kind;
        std::shared_ptr<std::promise<ReturnCode_t>> result;
    };

    ReturnCode_t post(Request kind);
    ReturnCode_t runRequest(Request kind);
    void run();
    bool isOwner(LightweightRTObject_ptr comp);
    static std::chrono::steady_clock::duration periodOf(double rate);

    RTObject_impl& m_owner;
    LifecycleStateMachine m_machine;
    PortableServer::POA_var m_poa;
    ExecutionContextService_var m_ref; // set once the servant is active; read by ORB threads
    mutable std::mutex m_refMutex;

    mutable std::mutex m_mutex;
    WakeWord m_wake; // changed for each request, wake, set_rate and stop
    std::deque<Pending> m_requests;
    double m_rate;
    std::chrono::steady_clock::duration m_period; // of m_rate
    int m_earlyCycles = 0; // cycles asked for by wake() and not run yet
    // When the next cycle starts; moved closer by set_rate.
    std::chrono::steady_clock::time_point m_next{};
    bool m_cycling = true;
    bool m_idle = false; // set by idleUntilWoken, cleared by anything that may bring work
    std::chrono::steady_clock::time_point m_idleSince{};
    const bool m_triggered;
    bool m_quit = false;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
};

} // namespace RTC
