/* A host in C: proves the public header compiles alone as C and that the shared library's four
 * exports work from outside. Prints the device level and one grey pixel through both shaders.
 * With --expect-no-device it succeeds only when the open fails cleanly. */
#include "z8/hdr_compute.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  z8_hdr_device_info info;
  z8_hdr_timings timings;
  const float grey[3] = {0.580689f, 0.580689f, 0.580689f};
  float out[4];
  z8_hdr_context* handle = z8_hdr_open(&info);
  if (argc > 1 && strcmp(argv[1], "--expect-no-device") == 0) {
    if (handle != NULL) {
      z8_hdr_close(handle);
      return 1;
    }
    printf("no device\n");
    return 0;
  }
  if (handle == NULL) {
    const char* required = getenv("Z8_REQUIRE_GPU");
    printf("open failed\n");
    return required != NULL && *required != '\0' && strcmp(required, "0") != 0 ? 1 : 77;
  }
  printf("level %u\n", info.level);
  if (z8_hdr_dispatch(handle, grey, 1, 1, 0, 1000.0f, out, &timings) != Z8_HDR_OK) return 1;
  printf("bt709 %.4f %.4f %.4f %.4f\n", out[0], out[1], out[2], out[3]);
  if (z8_hdr_dispatch_p3(handle, grey, 1, 1, 0, 1000.0f, out, &timings) != Z8_HDR_OK) return 1;
  printf("p3 %.4f %.4f %.4f %.4f\n", out[0], out[1], out[2], out[3]);
  z8_hdr_close(handle);
  return 0;
}
