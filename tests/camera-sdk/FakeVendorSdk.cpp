// A stand-in for the camera maker's library: records the last arguments so the
// test can see that each operation reached the right symbol.
extern "C" {

int fake_last_camera = 0;
int fake_last_mode = 0;

int nm30_open()
{
    return 1;
}
int nm30_close()
{
    return 0;
}
int nm30_get_number()
{
    return 4;
}

const char* nm30_get_id(int camera)
{
    fake_last_camera = camera;
    return camera == 2 ? "NM33-VENDOR" : nullptr;
}

int nm30_set_panorama_mode(int camera, int mode)
{
    fake_last_camera = camera;
    fake_last_mode = mode;
    return mode == 11 ? 0 : 5;
}

int renamed_open()
{
    return 0;
}
}
