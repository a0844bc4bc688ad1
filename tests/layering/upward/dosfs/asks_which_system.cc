// The DOS view is the same on every system.
#ifdef _WIN32
constexpr char kSeparator = '\\';
#endif
