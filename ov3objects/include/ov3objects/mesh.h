/*
 * Splits a mesh into the entity a document holds, COv3Mesh, and a builder behind it, reached
 * through the abstract COv3InternalMesh. The entity and the builders expose the same Begin,
 * vertex, face and End calls, so one pointer, internal_, serves either kind of core mesh. Vertices
 * are placed by index against the count given to Begin, and faces refer to them by three integers.
 * The builders differ in what they persist: the radiosity kind overrides the record and geometry
 * calls, while the y-mesh kind keeps the base's answers of 0.
 */
#pragma once
// The toolkit's polygon mesh: a host feeds it vertices and triangles between Begin and End and the
// mesh turns them into core primitives of its document, through a radiosity mesh when the document
// renders with radiosity and a y-mesh otherwise.
#include "ov3objects/entity.h"

// Declared by name only: this header holds nothing but pointers to the core's records, so code
// that looks inside one must include the core's own definition.
struct _OV3_RMESH;
struct _OV3_YMESH_ATTR;

class OV3OBJ_API COv3InternalMesh : public COv3Entity {
 public:
  COv3InternalMesh(COv3Doc* doc, COv3Entity* owner) : COv3Entity(doc), owner_(owner) {}
  // Default for a kind with no record of its own: it answers 0 and leaves the buffer untouched. A
  // kind that must survive saving has to override both this and Read, or the two sides disagree.
  int Write(COv3WriteBuffer*) override { return 0; }
  int Read(const void*, int) override { return 0; }
  _OV3_PRIM* PrimHead() override { return nullptr; }
  virtual int Begin(int vertexCount, int flags) = 0;
  // The element type of positions selects the double or float overload, so normals and texture
  // coordinates must have that same type; mixing them does not compile.
  virtual int AddVertices(int first, int count, const double (*positions)[3], const double (*normals)[3],
                          const double (*uv0)[2], const double (*uv1)[2]) = 0;
  virtual int AddVertices(int first, int count, const float (*positions)[3], const float (*normals)[3],
                          const float (*uv0)[2], const float (*uv1)[2]) = 0;
  virtual int AddVertex(int index, const double position[3], const double normal[3], const double uv0[2],
                        const double uv1[2]) = 0;
  virtual int AddVertex(int index, const float position[3], const float normal[3], const float uv0[2],
                        const float uv1[2]) = 0;
  virtual int AddFaces(int count, const int (*faces)[3]) = 0;
  virtual int AddFace(const int corners[3]) = 0;
  virtual int End() = 0;
  virtual int WriteGeometry(COv3WriteBuffer*) { return 0; }
  virtual int ReadGeometry(const void*, int) { return 0; }
  COv3Entity* Owner() { return owner_; }

 protected:
  // Shared by both kinds: positions to core units, then the kind's SetVertex.
  int AddVertexCore(int index, const double position[3], const float* normal, const float* uv0, const float* uv1);
  // Takes single precision although AddVertexCore accepts doubles, so positions are rounded on the
  // way: 16777217.0 arrives as 16777216.0, because a float carries 24 significant bits. Vertices
  // closer together than that step, far from the origin, become one point.
  virtual int SetVertex(int index, const float position[3], const float* normal, const float* uv0,
                        const float* uv1) = 0;
  // Links a new triangle into the document: primitive list, counters, grid no longer current.
  void LinkTriangle(_OV3_PRIM* prim);
  // Set by the constructor and not deleted by this class, so the owner has to outlive any use of
  // Owner().
  COv3Entity* owner_;
};

class OV3OBJ_API COv3RadiosityInternalMesh : public COv3InternalMesh {
 public:
  COv3RadiosityInternalMesh(COv3Doc* doc, COv3Entity* owner);
  int Write(COv3WriteBuffer* buffer) override;
  int Read(const void* data, int length) override;
  // The chain is entered at last_, which is null until a primitive has been recorded, so callers
  // must accept an empty mesh.
  _OV3_PRIM* PrimHead() override { return last_; }
  int Begin(int vertexCount, int flags) override;
  int AddVertices(int first, int count, const double (*positions)[3], const double (*normals)[3],
                  const double (*uv0)[2], const double (*uv1)[2]) override;
  int AddVertices(int first, int count, const float (*positions)[3], const float (*normals)[3],
                  const float (*uv0)[2], const float (*uv1)[2]) override;
  int AddVertex(int index, const double position[3], const double normal[3], const double uv0[2],
                const double uv1[2]) override;
  int AddVertex(int index, const float position[3], const float normal[3], const float uv0[2],
                const float uv1[2]) override;
  int AddFaces(int count, const int (*faces)[3]) override;
  int AddFace(const int corners[3]) override;
  int End() override;
  int WriteGeometry(COv3WriteBuffer* buffer) override;
  int ReadGeometry(const void* data, int length) override;
  int SetVertex(int index, const float position[3], const float* normal, const float* uv0, const float* uv1) override;
  // Null until a core mesh exists; the pointer stays the builder's own member, so callers borrow
  // it.
  virtual _OV3_RMESH* CoreMesh() { return mesh_; }

 private:
  int flags_ = 0;
  _OV3_RMESH* mesh_ = nullptr;
  _OV3_PRIM* last_ = nullptr;
};

// Inherits Write, Read, WriteGeometry and ReadGeometry from the base, so asking this kind to save
// or restore itself has no effect and answers 0.
class OV3OBJ_API COv3YInternalMesh : public COv3InternalMesh {
 public:
  COv3YInternalMesh(COv3Doc* doc, COv3Entity* owner);
  _OV3_PRIM* PrimHead() override { return last_; }
  int Begin(int vertexCount, int flags) override;
  int AddVertices(int first, int count, const double (*positions)[3], const double (*normals)[3],
                  const double (*uv0)[2], const double (*uv1)[2]) override;
  int AddVertices(int first, int count, const float (*positions)[3], const float (*normals)[3],
                  const float (*uv0)[2], const float (*uv1)[2]) override;
  int AddVertex(int index, const double position[3], const double normal[3], const double uv0[2],
                const double uv1[2]) override;
  int AddVertex(int index, const float position[3], const float normal[3], const float uv0[2],
                const float uv1[2]) override;
  int AddFaces(int count, const int (*faces)[3]) override;
  int AddFace(const int corners[3]) override;
  int End() override;
  int SetVertex(int index, const float position[3], const float* normal, const float* uv0, const float* uv1) override;

 private:
  int flags_ = 0;
  _OV3_PRIM* last_ = nullptr;
  // Because of that back link, a memberwise copy of the mesh would share a record that still names
  // the original.
  _OV3_YMESH_ATTR* attr_ = nullptr;  // the faces' shared record; it links back to this mesh
};

// Derives from the entity class and not from COv3InternalMesh, so its building calls override
// nothing there. A signature changed in the builders must be changed here by hand; the compiler
// will not report a mismatch through override.
class OV3OBJ_API COv3Mesh : public COv3Entity {
 public:
  explicit COv3Mesh(COv3Doc* doc);
  COv3Material* GetMaterialAtRunTime() override;
  int Write(COv3WriteBuffer* buffer) override;
  int Read(const void* data, int length) override;
  const char* IdString() override { return "* MESH *"; }
  _OV3_PRIM* PrimHead() override;
  virtual int Begin(int vertexCount, int flags);
  virtual int AddVertices(int first, int count, const double (*positions)[3], const double (*normals)[3],
                          const double (*uv0)[2], const double (*uv1)[2]);
  virtual int AddVertices(int first, int count, const float (*positions)[3], const float (*normals)[3],
                          const float (*uv0)[2], const float (*uv1)[2]);
  virtual int AddVertex(int index, const double position[3], const double normal[3], const double uv0[2],
                        const double uv1[2]);
  virtual int AddVertex(int index, const float position[3], const float normal[3], const float uv0[2],
                        const float uv1[2]);
  virtual int AddFaces(int count, const int (*faces)[3]);
  virtual int AddFace(const int corners[3]);
  virtual int End();
  virtual int WriteGeometry(COv3WriteBuffer* buffer);
  virtual int ReadGeometry(const void* data, int length);
  virtual int Type();
  virtual COv3Mapping* GetMappingAtRunTime();
  virtual int SetSpecialFXList(void* list);
  // Null while no builder is held, as in the member's initial state; test it before use.
  COv3InternalMesh* Internal() { return internal_; }

 private:
  void ReadMaterialBlock(const void* data, int length);
  void ReadMappingBlock(const void* data, int length);
  COv3InternalMesh* internal_ = nullptr;
  int type_ = 0;
};
