// Stubs and skeletons of the middleware's interface extensions, under the
// middleware's include name.
#pragma once
#include "OpenRTM.hh"
