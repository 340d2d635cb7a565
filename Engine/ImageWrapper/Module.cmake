pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
# The tests hand the stored thumbnails of real packages on as PNG, so they read packages too.
oxtarra_engine_module(ImageWrapper DEPS Core PRIVATE_DEPS PkgConfig::SPNG PkgConfig::TURBOJPEG TEST_DEPS CoreUObject)
