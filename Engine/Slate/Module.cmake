pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
oxtarra_engine_module(Slate DEPS Core CoreUObject Json PRIVATE_DEPS PkgConfig::CAIRO PkgConfig::PANGOCAIRO PkgConfig::SDL2)
