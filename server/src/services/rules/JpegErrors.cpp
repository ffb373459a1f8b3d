/*
 * Wraps the life of a libjpeg object: install the error handlers, set the jump target, create, run
 * the work, destroy. Both the normal path and the jump path destroy the object.
 */
#include "services/rules/JpegErrors.h"

namespace velmora {

jpeg_error_mgr* JpegErrors::install(Jump& jump)
{
    jpeg_std_error(&jump.manager);
    // The cast from the manager back to Jump holds only while manager is Jump's first member.
    jump.manager.error_exit = [](j_common_ptr info) { std::longjmp(reinterpret_cast<Jump*>(info->err)->jump, 1); };
    jump.manager.emit_message = [](j_common_ptr info, int level) {
        if (level < 0) ++info->err->num_warnings;
    };
    return &jump.manager;
}

bool JpegErrors::decompress(const std::function<bool(jpeg_decompress_struct&)>& work)
{
    jpeg_decompress_struct info{};
    Jump jump{};
    info.err = install(jump);
    // Set before the create call, so an error raised there lands here too.
    if (setjmp(jump.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    const bool ok = work(info) && info.err->num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return ok;
}

bool JpegErrors::compress(const std::function<void(jpeg_compress_struct&)>& work)
{
    jpeg_compress_struct info{};
    Jump jump{};
    info.err = install(jump);
    if (setjmp(jump.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    work(info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace velmora
