#pragma once
// The Octograb component's profile: the middleware's eleven keys, then the
// defaults and widgets of its eight serial-number parameters.

extern const char* const octograb_spec[];
