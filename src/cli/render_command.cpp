/*
 * Draws one GMT 1.00 model into a PNG file with an offscreen OpenGL context, as the editor's model
 * view draws it. RunRenderCommand first decides whether the source is an archive, then loads the
 * model from an archive entry or from a loose file. It creates the context, sets up a
 * ModelRenderer in the view's order and builds its lists. Textures come from the archive's entries
 * through ArchiveTextures, or from the model file's folder through TexturesInFolder. Camera
 * overrides are then applied, one frame is drawn, and its pixels are read back and written out.
 */
#include "cli/render_command.h"

#include <charconv>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "archive/entry_types.h"
#include "archive/extract.h"
#include "archive/file_io.h"
#include "archive/gtr_table.h"
#include "archive/work_folder.h"
#include "cli/commands.h"
#include "cli/console_host.h"
#include "cli/gmt_command.h"
#include "model/gmt_file.h"
#include "picture/picture_decoder.h"
#include "picture/png_file.h"
#include "render/environment_picture.h"
#include "render/model_renderer.h"
#include "render/offscreen_gl.h"

namespace arvenor {

namespace fs = std::filesystem;

namespace {

// Upper bound for each side accepted by ParseRenderSize.
constexpr int kLargestSide = 16384;
// A texture entry larger than this is not read into memory.
constexpr std::int64_t kLargestTexture = std::int64_t{1} << 30;

// True only when the file opens and starts with the full kSignature; an unopenable or shorter file
// counts as a loose model.
bool IsArchiveFile(const std::string& path) {
  File file;
  int error = 0;
  if (!file.TryOpen(path, File::Mode::Read, error)) return false;
  char head[kSignatureLength] = {};
  try {
    return file.Read(head, sizeof head) == sizeof head && std::string_view(head, sizeof head) == kSignature;
  } catch (const FileError&) {
    return false;
  }
}

// Textures from the entries of an archive, as the editor finds them in its work
// folder, which holds every entry under its name: the name compared without regard
// to case, the last entry of that name winning as it does when the archive is
// unpacked.
class ArchiveTextures {
 public:
  // Owns a copy of the archive's table and holds the decoder by reference, so the decoder must
  // outlive this object.
  ArchiveTextures(std::string path, ArchiveTable table, picture::PictureDecoder& decoder)
      : path_(std::move(path)), table_(std::move(table)), decoder_(decoder) {}

  // An empty DecodedPicture stands for "no texture" on every failure: a name that is not plain, no
  // matching entry, a zlib error or an unreadable archive.
  picture::DecodedPicture operator()(const std::string& name) const {
    if (!IsPlainFileName(name)) return {};
    const TGTREntry* found = nullptr;
    for (const TGTREntry& entry : table_.GTREntries)
      if (EqualsIgnoringAsciiCase(entry.Name.view(), name)) found = &entry;
    if (found == nullptr) return {};
    std::vector<unsigned char> bytes;
    try {
      // The archive is reopened on each lookup rather than kept open across textures.
      File archive(path_, File::Mode::Read);
      const int status =
          DecodeEntry(*found, table_.GTRHeader.EntryCount, archive,
                      [&](const unsigned char* data, std::size_t size) { bytes.insert(bytes.end(), data, data + size); },
                      kLargestTexture);
      if (status != 0) return {};
    } catch (const FileError&) {
      return {};
    }
    // The file's name ends in .dds, and the kind is chosen by it, as for a file.
    return decoder_.DecodeBytes(bytes.data(), bytes.size(), "dds");
  }

 private:
  std::string path_;
  ArchiveTable table_;
  picture::PictureDecoder& decoder_;
};

// Drops the extension as FileExtension reports it, so a ".png" name can be built from the model's
// name.
std::string StemOf(const std::string& name) {
  const std::string ext = FileExtension(name);
  return name.substr(0, name.size() - ext.size());
}

}  // namespace

// The first 'x' or 'X' splits the text; both sides must be whole decimal numbers from 1 to
// kLargestSide. "800x600" gives 800 and 600, while "x600", "800x", "800x600x2" and "0x10" are all
// refused.
bool ParseRenderSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  const auto number = [](std::string_view s, int& value) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && value >= 1 && value <= kLargestSide;
  };
  const std::string_view all(text);
  return number(all.substr(0, x), width) && number(all.substr(x + 1), height);
}

int RunRenderCommand(const RenderCommandOptions& options, std::ostream& out, std::ostream& err) {
  ConsoleHost messages(err, false);
  std::error_code ec;
  if (!fs::is_regular_file(ToPath(options.source), ec)) {
    messages.ShowError("There is no file at \"" + options.source + "\".");
    return kExitFailure;
  }
  // The signature test alone decides the mode, whatever the file is named.
  const bool archive = IsArchiveFile(options.source);
  // An archive without an entry, or a loose file with one, is a usage error (kExitUsage) and not a
  // failure.
  if (archive && !options.entry) {
    messages.ShowError("\"" + options.source + "\" is an archive: name the model entry to draw.");
    return kExitUsage;
  }
  if (!archive && options.entry) {
    messages.ShowError("\"" + options.source + "\" is not an archive: it has no entries to name.");
    return kExitUsage;
  }

  // The model.
  TGMT100 model;
  ArchiveTable table;
  std::string name;
  try {
    if (archive) {
      std::vector<unsigned char> bytes;
      // The entry is read and decoded before the table is read again for textures, so a bad model
      // fails before any texture work starts.
      if (!ReadArchiveEntry(options.source, *options.entry, bytes, err)) return kExitFailure;
      if (!DecodeGMT100(bytes.data(), bytes.size(), model, messages)) return kExitFailure;
      if (!ReadArchiveTable(table, options.source, messages)) return kExitFailure;
      // The name as typed, not the archive's spelling, gives the default output name.
      name = *options.entry;
    } else {
      if (!LoadGMT100File(options.source, model, messages)) return kExitFailure;
      // For a loose file the output defaults to its file name, so it lands in the current folder
      // and not next to the model.
      name = FromPath(ToPath(options.source).filename());
    }
  } catch (const FileError& e) {
    messages.ShowError(e.what());
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    messages.ShowError("Out of memory");
    return kExitFailure;
  }
  const std::string output = !options.output.empty() ? options.output : StemOf(name) + ".png";

  // The context, then everything as the view does it: its initialisation, its size,
  // the model's lists and textures, one frame.
  std::string error;
  // Created before the decoder and renderer, so none of the GL setup below runs without a current
  // context.
  const std::unique_ptr<OffscreenGL> gl = OffscreenGL::Create(options.width, options.height, error);
  if (!gl) {
    messages.ShowError(error);
    return kExitFailure;
  }
  picture::PictureDecoderOptions decoderOptions;
  decoderOptions.helperPath = options.pictureHelper;
  // A single decoder serves every texture of the one frame.
  picture::PictureDecoder decoder(decoderOptions);
  ModelRenderer renderer(decoder);
  // The steps run in the view's order: context state, the initial camera, the environment picture,
  // then the viewport size, all before the model is built.
  renderer.InitContext();
  renderer.Camera() = kInitialCamera;
  const std::span<const unsigned char> environment = EnvironmentPicture();
  renderer.LoadEnvironment(environment.data(), environment.size());
  renderer.Resize(gl->Width(), gl->Height());
  if (archive) {
    // The table is moved into the texture source and is not used here again.
    renderer.Build(model, ArchiveTextures(options.source, std::move(table), decoder));
  } else {
    // The error of absolute is not checked; appending an empty part leaves a trailing separator on
    // the folder path.
    const fs::path folder = fs::absolute(ToPath(options.source), ec).parent_path();
    renderer.Build(model, TexturesInFolder(decoder, FromPath(folder / "")));
  }
  ViewCamera& camera = renderer.Camera();
  if (options.yaw) camera.RotY = *options.yaw;
  if (options.pitch) camera.RotX = *options.pitch;
  // Stored negated, so `--distance 4` puts -4 into Distance.
  if (options.distance) camera.Distance = -*options.distance;
  // Runs after yaw, pitch and distance have been applied to the camera.
  if (options.frame) renderer.FrameModel();
  renderer.Draw();
  // The pixels are read after Draw, at the context's own size.
  const std::vector<std::uint8_t> pixels = gl->ReadPixels();

  // An empty string means the file was written; any other text is the error to show.
  const std::string written = picture::WritePngFile(output, pixels.data(), gl->Width(), gl->Height());
  if (!written.empty()) {
    messages.ShowError(written);
    return kExitFailure;
  }
  out << output << '\n';
  return kExitSuccess;
}

}  // namespace arvenor
