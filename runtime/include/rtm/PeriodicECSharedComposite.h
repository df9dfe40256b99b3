// The middleware's composite component (members sharing one periodic
// execution context) is not part of this runtime. Include this header and
// the build stops here with that said, rather than later with a missing
// name; run the members as components of their own (one process may host
// several, see manager.components.precreate) and connect them with rtctl.
#ifndef RTM_PERIODICECSHAREDCOMPOSITE_H
#define RTM_PERIODICECSHAREDCOMPOSITE_H

#error                                                                                             \
    "RTC::PeriodicECSharedComposite is not available on this runtime: run the members as components of their own (manager.components.precreate) and connect them"

#endif // RTM_PERIODICECSHAREDCOMPOSITE_H
