#pragma once
// The five operations of the NM33 camera maker's SDK (SSK), one
// implementation per backend: the simulated rig or the vendor library.

namespace skyplan {

class SskApi {
public:
    virtual ~SskApi() = default;

    // 0 when ready, 1 when no camera is connected, anything else on error.
    virtual int open() = 0;
    // Result not examined by the program.
    virtual int close() = 0;
    // Number of connected cameras; 0 means the query failed.
    virtual int nm30_get_number() = 0;
    // Serial number of SSK camera 1..8, read at once; null when the query failed.
    virtual const char* nm30_get_id(int camera) = 0;
    // 0 on success, anything else on failure.
    virtual int nm30_set_panorama_mode(int camera, int mode) = 0;
};

} // namespace skyplan
