// plotrender's VectorPicture (vector_picture.h): the cairo picture of the vector
// module (vector_module.h), loaded when the first picture is made.
//
// The module's path is fixed when the program is built: PLOT_VECTOR_MODULE_PATH,
// relative to the directory of the running program (the installed layout, which
// the build tree repeats), found through /proc/self/exe; neither the environment
// nor the working directory has a say.
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "picture/vector_module.h"
#include "picture/vector_picture.h"
#include "raster/font.h"

namespace plot {

namespace {

// The module's file, beside the running program as the build placed it.
std::filesystem::path modulePath() {
  std::array<char, 4096> self{};
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0 || static_cast<std::size_t>(length) >= self.size() - 1)
    throw std::runtime_error("cannot find the program's own file for the vector back end");
  const std::filesystem::path program(std::string(self.data(), static_cast<std::size_t>(length)));
  return (program.parent_path() / PLOT_VECTOR_MODULE_PATH).lexically_normal();
}

// The table of the module, loaded once for the process (it stays loaded: cairo
// keeps caches of its own).
const VectorModuleTable& moduleTable() {
  static const VectorModuleTable* table = [] {
    const std::filesystem::path path = modulePath();
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = ::dlerror();
      throw std::runtime_error("cannot load the vector back end for --svg and --pdf (" +
                               std::string(why != nullptr ? why : path.string()) + ")");
    }
    using Entry = const VectorModuleTable* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, vectorModuleEntry));
    const VectorModuleTable* found = entry != nullptr ? entry() : nullptr;
    if (found == nullptr || std::strcmp(found->version, vectorModuleVersion) != 0) {
      ::dlclose(module);
      throw std::runtime_error("the vector back end " + path.string() + " is not the one of this program");
    }
    return found;
  }();
  return *table;
}

}  // namespace

// The module's picture and its table.
struct VectorPicture::Impl {
  const VectorModuleTable* table = nullptr;
  void* picture = nullptr;
  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (picture != nullptr) table->destroy(picture);
  }
};

VectorPicture::VectorPicture(int32_t width, int32_t height, VectorFiles files)
    : impl_(std::make_unique<Impl>()) {
  const VectorModuleTable& table = moduleTable();
  const std::span<const unsigned char> font = embeddedFontBytes();
  std::array<char, 512> message{};
  bool outOfMemory = false;
  impl_->table = &table;
  const VectorModuleHost host{font.data(), font.size(), &nextCodePoint, &metadataText};
  impl_->picture = table.create(width, height, files, host, &outOfMemory, message.data(), message.size());
  if (impl_->picture == nullptr) {
    if (outOfMemory) throw std::bad_alloc();
    throw std::runtime_error(message.data());
  }
}

VectorPicture::~VectorPicture() = default;

void VectorPicture::line(const PaintedLine& line) { impl_->table->line(impl_->picture, line); }
void VectorPicture::text(const PaintedText& text) { impl_->table->text(impl_->picture, text); }
void VectorPicture::clear(Rgb background, ClearCause) { impl_->table->clear(impl_->picture, background); }
void VectorPicture::setTitle(std::string title, std::string creator) {
  impl_->table->setTitle(impl_->picture, title, creator);
}
bool VectorPicture::writeSvg(ByteSink sink) { return impl_->table->writeSvg(impl_->picture, sink); }
bool VectorPicture::writePdf(ByteSink sink) { return impl_->table->writePdf(impl_->picture, sink); }

}  // namespace plot
