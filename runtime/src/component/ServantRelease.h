// Waiting for the POA to let go of a deactivated servant.
#ifndef RTM_SERVANTRELEASE_H
#define RTM_SERVANTRELEASE_H

#include <omniORB4/CORBA.h>

namespace RTC {

// A call still running on a servant when it is deactivated (a peer's
// notify_disconnect calling back during our own disconnect, or a service call
// on a provided servant) keeps the POA's reference until it returns. Returns once only the owner's reference
// is left, or after a bounded wait.
void awaitPoaRelease(PortableServer::ServantBase& servant);

} // namespace RTC

#endif // RTM_SERVANTRELEASE_H
