#include "ec/PeriodicExecutionContext.h"

#include "ec/ExecutionRate.h"
#include "coil/Log.h"
#include "component/ServantRelease.h"

#include <rtm/RTObject.h>

namespace RTC {

namespace {
// How long a caller waits for its state change before giving up.
constexpr auto requestTimeout = std::chrono::seconds(20);
// More early cycles than an InPort's buffer holds records would find nothing.
constexpr int maxEarlyCycles = 16;
// The one tick an idle component still gets, in case work came without a wake.
constexpr auto idleTick = std::chrono::seconds(1);
} // namespace

PeriodicExecutionContext::PeriodicExecutionContext(RTObject_impl& owner, LifecycleTarget& target,
                                                   double rate, bool externally_triggered)
    : m_owner(owner)
    , m_machine(target, 0)
    , m_rate(isAcceptedRate(rate) ? rate : defaultExecutionRate)
    , m_period(periodOf(m_rate))
    , m_triggered(externally_triggered)
{ }

PeriodicExecutionContext::~PeriodicExecutionContext()
{
    stopThread();
}

bool PeriodicExecutionContext::activateServant(PortableServer::POA_ptr poa)
{
    try {
        m_poa = PortableServer::POA::_duplicate(poa);
        PortableServer::ObjectId_var id = m_poa->activate_object(this);
        CORBA::Object_var obj = m_poa->id_to_reference(id);
        std::lock_guard<std::mutex> lock(m_refMutex);
        m_ref = RTC::ExecutionContextService::_narrow(obj);
        return !CORBA::is_nil(m_ref);
    } catch (const CORBA::Exception& e) {
        log::error(std::string("cannot activate the execution context: ") + e._name());
        return false;
    }
}

void PeriodicExecutionContext::deactivateServant()
{
    if (CORBA::is_nil(m_poa))
        return;
    try {
        PortableServer::ObjectId_var id = m_poa->servant_to_id(this);
        m_poa->deactivate_object(id);
    } catch (const CORBA::Exception&) {
        // Not active (any more): nothing to undo.
    }
    // The context goes with its component; a tool's call may still be on it.
    awaitPoaRelease(*this);
}

ExecutionContextService_ptr PeriodicExecutionContext::getRef()
{
    std::lock_guard<std::mutex> lock(m_refMutex);
    return RTC::ExecutionContextService::_duplicate(m_ref);
}

void PeriodicExecutionContext::startThread()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable())
        return;
    m_quit = false;
    m_thread = std::thread([this] { run(); });
    m_threadId = m_thread.get_id();
}

void PeriodicExecutionContext::stopThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            return;
        m_quit = true;
    }
    m_wake.wakeAll();
    if (std::this_thread::get_id() != m_thread.get_id())
        m_thread.join();
    else
        m_thread.detach();
}

std::chrono::steady_clock::duration PeriodicExecutionContext::periodOf(double rate)
{
    auto nanoseconds = static_cast<long long>(1e9 / rate);
    return std::chrono::nanoseconds(nanoseconds > 0 ? nanoseconds : 1);
}

void PeriodicExecutionContext::run()
{
    m_threadId = std::this_thread::get_id();
    m_machine.startup();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_next = std::chrono::steady_clock::now();
    // One clock reading per pass: an idle tick is a wake-up and little else.
    auto now = m_next;
    while (!m_quit) {
        if (!m_requests.empty()) {
            while (!m_requests.empty()) {
                Pending pending = m_requests.front();
                m_requests.pop_front();
                lock.unlock();
                ReturnCode_t result = runRequest(pending.kind);
                if (pending.result)
                    pending.result->set_value(result);
                lock.lock();
            }
            m_idle = false;
            now = std::chrono::steady_clock::now();
        }
        if (m_quit)
            break;
        // An idle component skips the ticks until woken, or until its idle
        // tick; an externally triggered context has no ticks of its own.
        const auto tickAt = m_idle ? m_idleSince + idleTick : m_next;
        const bool due = !m_triggered && now >= tickAt;
        if (m_cycling && (due || m_earlyCycles > 0)) {
            // Any cycle serves one early request; only a due one moves the
            // ticks. The deadline moves before the cycle, so a set_rate
            // during the cycle shortens it rather than being added to.
            if (m_earlyCycles > 0)
                --m_earlyCycles;
            if (due)
                m_next += m_period;
            m_idle = false;
            lock.unlock();
            m_owner.updateConfiguration();
            m_machine.cycle();
            lock.lock();
            // After a long action start afresh instead of catching up in a burst.
            now = std::chrono::steady_clock::now();
            if (m_idle) {
                if (m_machine.state() == ACTIVE_STATE)
                    m_idleSince = now;
                else
                    m_idle = false;
            }
            if (m_next + m_period < now)
                m_next = now + m_period;
            continue;
        }
        // Read under the lock: a request, wake or set_rate after it ends the wait.
        const std::uint32_t seen = m_wake.current();
        const bool cycling = m_cycling;
        // A copy: set_rate moves m_next while this thread waits.
        const auto deadline = tickAt;
        lock.unlock();
        bool timed_out = false;
        if (cycling && !m_triggered)
            timed_out = m_wake.waitUntil(seen, deadline);
        else
            m_wake.wait(seen);
        // A tick that came on time needs no clock reading: it is the deadline.
        now = timed_out ? deadline : std::chrono::steady_clock::now();
        lock.lock();
    }
    // Requests nobody will run any more still get an answer.
    for (auto& pending : m_requests)
        if (pending.result)
            pending.result->set_value(PRECONDITION_NOT_MET);
    m_requests.clear();
    lock.unlock();
    m_machine.shutdown();
}

ReturnCode_t PeriodicExecutionContext::runRequest(Request kind)
{
    switch (kind) {
    case Request::Activate:
        return m_machine.activate();
    case Request::Deactivate:
        return m_machine.deactivate();
    case Request::Reset:
        return m_machine.reset();
    case Request::RateChanged:
        m_machine.rateChanged();
        return RTC_OK;
    case Request::Start:
        m_machine.startup();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cycling = true;
        }
        return RTC_OK;
    case Request::Stop: {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cycling = false;
        m_earlyCycles = 0;
    }
        m_machine.shutdown();
        return RTC_OK;
    }
    return RTC_ERROR;
}

ReturnCode_t PeriodicExecutionContext::post(Request kind)
{
    if (isOwnThread()) {
        // Called from a lifecycle action: answer the precondition now, run
        // the change after the action returns.
        LifeCycleState state = m_machine.state();
        bool allowed = (kind == Request::Activate && state == INACTIVE_STATE) ||
            (kind == Request::Deactivate && state == ACTIVE_STATE) ||
            (kind == Request::Reset && state == ERROR_STATE) || kind == Request::RateChanged ||
            kind == Request::Start || kind == Request::Stop;
        if (!allowed)
            return PRECONDITION_NOT_MET;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(Pending{kind, nullptr});
        return RTC_OK;
    }
    auto result = std::make_shared<std::promise<ReturnCode_t>>();
    std::future<ReturnCode_t> answer = result->get_future();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_quit || !m_thread.joinable())
            return PRECONDITION_NOT_MET;
        m_requests.push_back(Pending{kind, result});
    }
    m_wake.wakeAll();
    if (answer.wait_for(requestTimeout) != std::future_status::ready) {
        log::error(m_owner.getInstanceName() + ": state change still pending after 20 s");
        return RTC_ERROR;
    }
    return answer.get();
}

bool PeriodicExecutionContext::isOwner(LightweightRTObject_ptr comp)
{
    if (CORBA::is_nil(comp))
        return false;
    RTObject_var owner = m_owner.getObjRef();
    if (CORBA::is_nil(owner))
        return false;
    try {
        return comp->_is_equivalent(owner);
    } catch (const CORBA::Exception&) {
        return false;
    }
}

CORBA::Boolean PeriodicExecutionContext::is_running()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable() && !m_quit && m_cycling;
}

ReturnCode_t PeriodicExecutionContext::start()
{
    if (is_running())
        return PRECONDITION_NOT_MET;
    return post(Request::Start);
}

ReturnCode_t PeriodicExecutionContext::stop()
{
    if (!is_running())
        return PRECONDITION_NOT_MET;
    return post(Request::Stop);
}

CORBA::Double PeriodicExecutionContext::get_rate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rate;
}

ReturnCode_t PeriodicExecutionContext::set_rate(CORBA::Double rate)
{
    if (!isAcceptedRate(rate))
        return BAD_PARAMETER;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rate = rate;
        m_period = periodOf(rate);
        // The next cycle comes within one new period, not at the deadline
        // the old (perhaps far slower) rate set.
        auto soonest = std::chrono::steady_clock::now() + m_period;
        if (m_next > soonest)
            m_next = soonest;
    }
    m_wake.wakeAll();
    return post(Request::RateChanged);
}

ReturnCode_t PeriodicExecutionContext::add_component(LightweightRTObject_ptr comp)
{
    return isOwner(comp) ? PRECONDITION_NOT_MET : UNSUPPORTED;
}

ReturnCode_t PeriodicExecutionContext::remove_component(LightweightRTObject_ptr comp)
{
    return isOwner(comp) ? PRECONDITION_NOT_MET : BAD_PARAMETER;
}

ReturnCode_t PeriodicExecutionContext::activate_component(LightweightRTObject_ptr comp)
{
    return isOwner(comp) ? post(Request::Activate) : BAD_PARAMETER;
}

ReturnCode_t PeriodicExecutionContext::deactivate_component(LightweightRTObject_ptr comp)
{
    return isOwner(comp) ? post(Request::Deactivate) : BAD_PARAMETER;
}

ReturnCode_t PeriodicExecutionContext::reset_component(LightweightRTObject_ptr comp)
{
    return isOwner(comp) ? post(Request::Reset) : BAD_PARAMETER;
}

LifeCycleState PeriodicExecutionContext::get_component_state(LightweightRTObject_ptr comp)
{
    return isOwner(comp) ? m_machine.state() : CREATED_STATE;
}

ExecutionKind PeriodicExecutionContext::get_kind()
{
    return PERIODIC;
}

ExecutionContextProfile* PeriodicExecutionContext::get_profile()
{
    ExecutionContextProfile_var profile = new ExecutionContextProfile;
    profile->kind = PERIODIC;
    profile->rate = get_rate();
    profile->owner = m_owner.getObjRef();
    profile->participants.length(1);
    profile->participants[0] = m_owner.getObjRef();
    profile->properties.length(0);
    return profile._retn();
}

void PeriodicExecutionContext::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_earlyCycles < maxEarlyCycles)
            ++m_earlyCycles;
    }
    m_wake.wakeAll();
}

void PeriodicExecutionContext::idleUntilWoken()
{
    if (!isOwnThread())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A wake that came during this cycle still asks for another.
    if (m_earlyCycles == 0)
        m_idle = true;
}

void PeriodicExecutionContext::tick()
{
    wake();
}

} // namespace RTC
