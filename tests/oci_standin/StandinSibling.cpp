// A library the stand-in client can be made to need, as Oracle's client
// needs the libraries installed beside it (tests only).
extern "C" __attribute__((visibility("default"))) int StandinSiblingMark() { return 1; }
