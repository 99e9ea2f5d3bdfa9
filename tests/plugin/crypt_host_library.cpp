// A library of the host process that exports key_function too. The plugin must take the key only from the main
// executable, so a host linked with this library still counts as a host without the export.

extern "C" __attribute__((visibility("default"))) int key_function(unsigned char* AKey, int ASize)
{
    for (int i = 0; i < ASize; ++i) {
        AKey[i] = 0x11;
    }
    return ASize;
}

extern "C" __attribute__((visibility("default"))) const char* crypt_host_library_name()
{
    return "crypt_host_library";
}
