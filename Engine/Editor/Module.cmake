# The editor's services the plugin calls: file helpers, asset tools, Content Browser, level editor, desktop dialogs.
oxtarra_engine_module(Editor DEPS Core CoreUObject AssetRegistry Engine Slate ImageWrapper)
