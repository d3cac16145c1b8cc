#pragma once
// The per-drawing object managers of the library kinds (lights, plants, content objects, cameras,
// clipping planes) as the insertion, tagging and content-usage code reach them: an entity is added
// once or removed, and the panel is told that its tree is out of date. A drawing's manager of a
// kind is the docker manager's when the kind has registered its panel; a kind without a panel yet
// keeps its records in a manager that lists nothing.
#include <browser2/OV4LibraryObjectManager.h>

class AcApDocument;

enum class OV4ManagerKind { Lighting, Planting, RPC, Camera, ClippingPlane };

// The docker manager's kind number of a library kind (3 lighting ... 7 clipping planes).
int OV4DockerKind(OV4ManagerKind kind);

// The drawing's manager of the kind, made when missing; null for a null drawing.
COV4LibraryObjectManager* OV4ObjectManagerFor(OV4ManagerKind kind, AcApDocument* drawing);
// The current drawing's manager of the kind: the entity added or removed and the tree rebuilt.
void OV4AddToManager(OV4ManagerKind kind, AcDbObjectId id);
void OV4RemoveFromManager(OV4ManagerKind kind, AcDbObjectId id);
