oxtarra_engine_module(CoreUObject DEPS Core)
