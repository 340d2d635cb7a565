// Closes the bracket opened by Windows/AllowWindowsPlatformTypes.h; nothing to do here either.
