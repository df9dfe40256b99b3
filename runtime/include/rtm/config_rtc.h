// Build facts of this runtime that the middleware's generated stub and
// skeleton wrappers test: the ORB, and the API release it follows.
#ifndef RTM_CONFIG_RTC_H
#define RTM_CONFIG_RTC_H

#define ORB_IS_OMNIORB 1
#define RTM_OMNIORB_42 1
#define RTM_MAJOR_VERSION 1
#define RTM_MINOR_VERSION 1
#define RTM_REVISION_NUM 0
#define RTM_VERSION "1.1.0"

#endif // RTM_CONFIG_RTC_H
