#pragma once
// PrefabsSO: the catalogue's named entries, the templates the game instantiates. Every pointer
// is a template tree owned by the Catalogue (catalogue.h); the root of each carries the
// behaviour its field names (Spray, PlayceableView, FlyingCoin, PaintColorButton, ...).

#include <vector>

namespace Kelvara {

class SceneObject;

class PrefabsSO {
public:
    const SceneObject* sprayPrefab = nullptr;
    std::vector<const SceneObject*> eyesPrefabs;
    std::vector<const SceneObject*> nosesPrefabs;
    std::vector<const SceneObject*> mouthesPrefabs;
    const SceneObject* flyingCoinPrefab = nullptr;
    std::vector<const SceneObject*> painColorButtonPrefabs;
    const SceneObject* characterPrefab = nullptr;
    const SceneObject* tappingHandPrefab = nullptr;
    std::vector<const SceneObject*> earsPrefabs;
};

}  // namespace Kelvara
