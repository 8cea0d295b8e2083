#pragma once
// The sample skinned model: a figure of boxes over the sample skeleton
// (tools/lib/motionsamples.h, bones hips, spine, head, legs and feet), drawn
// with the textured vertex-weight program (format 0x800), and its shadow
// volume (format 0x400, the weighted layout) on the same joints.
//
// Every box is given in its bone's space relative to the bone's rest origin
// (which is where the joint matrices put it), so the figure stands on
// y = 0 in its rest pose: hips at 10, head up to 22. The face of a box that
// meets its parent (the hips for legs and spine, the spine for the head,
// the legs for the feet) blends half and half with the parent bone, so the
// joints bend without tearing; the vertex takes its position in the
// parent's space as its position plus the bone's rest translation.
//
// The model's faces carry flat normals (lit) and texture coordinates over
// each face. The volume's boxes lie 0.3 inside the model's and do not
// overlap one another (the legs stop under the hips, the feet under the
// legs); their corners carry the box's corner direction as the normal, so
// a corner is extruded whole and the stretched volume stays closed.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/meshwriter.h"

namespace tools {

inline constexpr uint32_t kSkinnedFigureFormat = 0x800;
inline constexpr uint32_t kSkinnedVolumeFormat = 0x400;

// The triangle-list runs of the model and of its volume.
std::vector<std::vector<MeshVertex>> SkinnedFigureRuns();
std::vector<std::vector<MeshVertex>> SkinnedVolumeRuns();

// The two meshes as the writer takes them ("mdl_figure.mdl",
// "mdl_figure_sv.mdl").
MeshModel SkinnedFigureModel();
MeshModel SkinnedVolumeModel();

// Fuzz seeds for the mesh-program target: dir/meshprogram/ gets the first
// batch of each mesh in a VU1 image that holds a plain camera, lights, the
// sample skeleton's joints in a swung pose (and, for the volume, a stencil
// matrix and light). False on an I/O failure.
bool WriteSkinnedFigureSeeds(const std::string& dir);

}  // namespace tools
