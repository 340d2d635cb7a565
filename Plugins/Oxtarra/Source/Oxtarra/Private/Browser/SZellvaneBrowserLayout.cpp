// Panel members whose behaviour comes with the tag editing work; until then each replies handled and does nothing.
#include "SZellvaneBrowser.h"

FReply SZellvaneBrowser::NewTagDialogLambda() { return FReply::Handled(); }
