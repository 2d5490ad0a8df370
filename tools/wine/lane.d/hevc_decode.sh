# Sourced by tools/checks/wine-lane.sh. z8_hevc_decode.exe (FFmpeg 8.1 for Windows) against the
# Linux program of the ffmpeg81 preset (the same FFmpeg 8.1 for Linux) on the process tests' request
# streams and on every committed fixture as a single request and as a one-record stream, plus an
# argument with a valid request: records byte for byte, exit statuses, nothing on standard error.
lane_decoder_streams hevc_decode z8_hevc_decode "main10_420_64x64 as a single request"
