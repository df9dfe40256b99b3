#include "component/PeerCallBound.h"

namespace RTC {

PeerCallScope::PeerCallScope()
{
    omniORB::setClientThreadCallTimeout(kPeerCallBoundMs);
}

PeerCallScope::~PeerCallScope()
{
    // Back to the ORB's default for whatever this thread serves next.
    omniORB::setClientThreadCallTimeout(0);
}

} // namespace RTC
