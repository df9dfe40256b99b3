// Stubs and skeletons of the SDO package, under the middleware's include name.
#pragma once
#include "SDOPackage.hh"
