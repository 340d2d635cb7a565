pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
oxtarra_engine_module(ImageWrapper DEPS Core PRIVATE_DEPS PkgConfig::SPNG PkgConfig::TURBOJPEG)
