// The bound on calls from one port to the other ports of a connection
// (notify_connect, notify_disconnect): a peer that is stopped, gone or behind
// a dropped link costs at most this much per call, not a thread for good.
#pragma once

#include <omniORB4/CORBA.h>
#include <omnithread.h>

namespace RTC {

constexpr CORBA::ULong kPeerCallBoundMs = 1000;

// While it lives, the calling thread's remote calls wait at most
// kPeerCallBoundMs. Per thread, not per reference: the same reference is
// used by other threads with bounds of their own (the writer watch).
class PeerCallScope {
public:
    PeerCallScope();
    ~PeerCallScope();
    PeerCallScope(const PeerCallScope&) = delete;
    PeerCallScope& operator=(const PeerCallScope&) = delete;

private:
    omni_thread::ensure_self m_knownToOrb; // thread timeouts need an omni_thread
};

} // namespace RTC
