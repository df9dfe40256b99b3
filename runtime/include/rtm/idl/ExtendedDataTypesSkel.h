// Geometric data types (RTC::Pose2D, RTC::TimedPose3D, ...) generated from
// ExtendedDataTypes.idl.
#ifndef RTM_IDL_EXTENDEDDATATYPESSKEL_H
#define RTM_IDL_EXTENDEDDATATYPESSKEL_H

#include "ExtendedDataTypes.hh"

#endif // RTM_IDL_EXTENDEDDATATYPESSKEL_H
