#pragma once
// Builders of the catalogue's templates by "kind". Meshes are made in code from the entry's
// parameters, so the catalogue stays small and reviewable.
//
// The kinds built here: faceView (face_view_templates.h), contour, spray, eyes, nose, mouth, ears,
// flyingCoin, paintColorButton, character, celebCharacter, tappingHand. The feature, coin, button,
// character and hand templates are plain shapes until their modules register a builder of
// their own with RegisterTemplateBuilder (which replaces the one of that kind).

#include <string_view>

#include "game/data/catalogue.h"

namespace Kelvara {

TemplateBuilders DefaultTemplateBuilders();
void RegisterTemplateBuilder(std::string_view kind, TemplateBuilder builder);
// The defaults with every registered builder over them.
TemplateBuilders CurrentTemplateBuilders();

}  // namespace Kelvara
