#pragma once
// What every feature template carries besides its look: the PlayceableView the game moves it
// by, the pick collider on "Placeable" (on the root, where the view is), the backing tile of
// its slot, the colliders that guard it once it is placed, and for noses the part that grows
// while the nose is held.

namespace Kelvara {

class SceneObject;
class FeatureParts;

// Adds the view and its parts to a feature tree whose look FeatureParts describes.
void AddPlayceableView(SceneObject& root, const FeatureParts& parts);

}  // namespace Kelvara
