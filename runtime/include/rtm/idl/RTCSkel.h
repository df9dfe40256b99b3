// Stubs and skeletons of the standard RT-component interfaces, under the
// middleware's include name.
#pragma once
#include "RTC.hh"
