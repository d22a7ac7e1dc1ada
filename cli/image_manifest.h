#pragma once

// The JSON forms of firmware images (docs/image-manifest.md): the manifest that `wbu image build`
// reads, and the records and tree that `wbu image info --json` writes in the same form.

#include <filesystem>

#include "cli/output.h"
#include "protocol/image_builder.h"

namespace wbu::cli {

// The image a manifest describes, component data read or generated and split into blocks.
// Throws CliError(Image) naming the file and the place of the first fault, for example
// `tree.children[1].requirement.variant: unknown name "SW_COPT_FOO"`.
protocol::ImageLayout readManifest(const std::filesystem::path& manifest);

Json recordJson(const protocol::ComponentRecord& record);
// The node with its requirement and children.
Json nodeJson(const protocol::TreeNode& node);

}  // namespace wbu::cli
