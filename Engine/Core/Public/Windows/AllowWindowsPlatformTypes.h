// The engine brackets Windows headers with this pair to switch its own type names off and on again. The
// stand-in's Windows declarations (Windows/WindowsHWrapper.h) clash with nothing, so there is nothing to do.
