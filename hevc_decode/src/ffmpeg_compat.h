// Names of the current FFmpeg API that older releases (Debian 12 ships 5.1) spell differently.
// Only spelling: the values are the same in every release.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#ifndef AV_PROFILE_HEVC_MAIN_10
#define AV_PROFILE_HEVC_MAIN_10 FF_PROFILE_HEVC_MAIN_10
#endif
#ifndef AV_PROFILE_HEVC_REXT
#define AV_PROFILE_HEVC_REXT FF_PROFILE_HEVC_REXT
#endif

static_assert(AV_PROFILE_HEVC_MAIN_10 == 2 && AV_PROFILE_HEVC_REXT == 4);
static_assert(AV_PIX_FMT_YUV420P10LE == 62 && AV_PIX_FMT_YUV422P10LE == 64);
static_assert(AV_CODEC_ID_HEVC == 173 && AV_INPUT_BUFFER_PADDING_SIZE == 64);
static_assert((AV_EF_EXPLODE | AV_EF_CAREFUL) == 0x10008);
