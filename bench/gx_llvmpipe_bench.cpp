// The graphics stand-in's rasteriser beside Mesa's llvmpipe (through OSMesa,
// a benchmark-only dependency), both drawing the scenes of gxScenes.h: the
// same resolution, texture, lighting, stages and depth test, llvmpipe through
// the fixed-function pipeline. Each side runs at one thread and at all of the
// machine's; the stand-in also at 2, 4 and 8. llvmpipe takes its thread count
// from LP_NUM_THREADS once per process, so it draws in child processes (one
// per thread count) that time each frame and report it back. Each side also
// reports its processor time per frame (cpu_ms, all threads).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gxScenes.h"

namespace {

using namespace gxscene;

// Scenes: the full-screen layers' three variants and the 20,000-triangle terrain.
enum SceneId { kPlainLit = 1, kOneStage = 2, kTwoStages = 3, kTerrain = 4 };
const u32 kTerrainCells = 100;
const int kLayers = 3;

// The process's processor time in seconds, all threads together: on a busy
// machine wall time measures the scheduler as much as the renderer.
double processSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

u32 machineThreads()
{
    u32 n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

// ---- The stand-in's side ----

void BM_Gx(benchmark::State& state)
{
    const int scene = (int)state.range(0);
    Scene sc;
    setUp(sc);
    if (scene != kTerrain)
        setUpLayers(scene);
    u32 threads = state.range(1) ? (u32)state.range(1) : machineThreads();
    GXHostSetThreads(threads);
    f32 phase = 0;
    const double cpu0 = processSeconds();
    for (auto _ : state) {
        clearFrame();
        if (scene == kTerrain)
            drawTerrain(kTerrainCells, phase += 0.01f);
        else
            drawLayers(kLayers);
    }
    const double cpu = processSeconds() - cpu0;
    GXHostSetThreads(0);
    state.counters["threads"] = threads;
    state.counters["cpu_ms"] = 1e3 * cpu / (double)state.iterations();
}

// ---- llvmpipe's side (in a child process) ----

struct GlScene {
    OSMesaContext ctx = nullptr;
    std::vector<u8> color;
    GLuint tex = 0;
    int current = 0;
    std::vector<f32> pos, nrm, uv;
    std::vector<u8> col;
};

void glCommonState(GlScene& g)
{
    // The texture's texels as the stand-in's sampler sees them.
    Scene sc;
    makeTexture(sc);
    std::vector<u32> rgba(64 * 64);
    GXHostDecodeTexObj(&sc.tex, nullptr, rgba.data());
    glGenTextures(1, &g.tex);
    glBindTexture(GL_TEXTURE_2D, g.tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glViewport(0, 0, W, H);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glClearColor(60 / 255.0f, 80 / 255.0f, 110 / 255.0f, 127 / 255.0f);
    glClearDepth(1.0);
    // Ambient from the vertex colour, diffuse from a white material and one
    // far light.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    const GLfloat light[4] = {kLight.r / 255.0f, kLight.g / 255.0f, kLight.b / 255.0f, 1};
    const GLfloat dir[4] = {0, 0.70710678f, 0.70710678f, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightfv(GL_LIGHT0, GL_POSITION, dir);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT);
    // Unit 1 adds the tint to unit 0's result.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.tex);
    const GLfloat tint[4] = {kTint.r / 255.0f, kTint.g / 255.0f, kTint.b / 255.0f, 1};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, tint);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
    glActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void glSetScene(GlScene& g, int scene)
{
    g.current = scene;
    bool tex0 = scene != kPlainLit, tex1 = scene == kTwoStages || scene == kTerrain;
    glActiveTexture(GL_TEXTURE1);
    tex1 ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    tex0 ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (scene == kTerrain) {
        f32 top = std::tan(30.0f * 3.14159265f / 180.0f), right = top * W / H;
        glFrustum(-right, right, -top, top, 1.0, 1000.0);
    } else {
        glOrtho(0, W, H, 0, 0, 1);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

// One frame, with the vertices made on the CPU each frame as the stand-in's side does.
void glFrame(GlScene& g, f32& phase)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    g.pos.clear();
    g.nrm.clear();
    g.uv.clear();
    g.col.clear();
    auto put = [&](f32 x, f32 y, f32 z, f32 s, f32 t) {
        g.pos.insert(g.pos.end(), {x, y, z});
        g.nrm.insert(g.nrm.end(), {kNormal[0], kNormal[1], kNormal[2]});
        g.uv.insert(g.uv.end(), {s, t});
        g.col.insert(g.col.end(), {kVertexColor.r, kVertexColor.g, kVertexColor.b, kVertexColor.a});
    };
    const u32 n = kTerrainCells;
    if (g.current == kTerrain) {
        phase += 0.01f;
        for (u32 row = 0; row < n; ++row)
            for (u32 col = 0; col <= n; ++col)
                for (u32 k = 0; k < 2; ++k) {
                    TerrainVertex v = terrainVertex(n, row, col, k, phase);
                    put(v.x, v.y, v.z, v.s, v.t);
                }
    } else {
        for (int l = 0; l < kLayers; ++l)
            for (int c : {0, 1, 3, 2}) // a strip of the quad's corners
                put(kLayerCorners[c][0], kLayerCorners[c][1], layerZ(l), kLayerCorners[c][2], kLayerCorners[c][3]);
    }
    glVertexPointer(3, GL_FLOAT, 0, g.pos.data());
    glNormalPointer(GL_FLOAT, 0, g.nrm.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, g.col.data());
    glClientActiveTexture(GL_TEXTURE1);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, g.uv.data());
    glClientActiveTexture(GL_TEXTURE0);
    glTexCoordPointer(2, GL_FLOAT, 0, g.uv.data());
    if (g.current == kTerrain)
        for (u32 row = 0; row < n; ++row)
            glDrawArrays(GL_TRIANGLE_STRIP, (GLint)(row * 2 * (n + 1)), (GLsizei)(2 * (n + 1)));
    else
        for (int l = 0; l < kLayers; ++l)
            glDrawArrays(GL_TRIANGLE_STRIP, 4 * l, 4);
    glFinish();
}

// The child: reads a scene number, draws one frame of it, writes the seconds
// it took (wall, then processor time of all its threads); 0 ends it.
int childMain()
{
    GlScene g;
    g.ctx = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    g.color.resize((size_t)W * H * 4);
    if (!g.ctx || !OSMesaMakeCurrent(g.ctx, g.color.data(), GL_UNSIGNED_BYTE, W, H)) {
        std::fprintf(stderr, "OSMesa: no context\n");
        return 1;
    }
    glCommonState(g);
    f32 phase = 0;
    for (int scene; read(0, &scene, sizeof scene) == (ssize_t)sizeof scene && scene;) {
        if (scene != g.current) {
            glSetScene(g, scene);
            // llvmpipe compiles its shaders on first use: not part of a frame's time.
            for (int warm = 0; warm < 3; ++warm)
                glFrame(g, phase);
        }
        auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = processSeconds();
        glFrame(g, phase);
        const double s[2] = {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                             processSeconds() - cpu0};
        if (write(1, s, sizeof s) != (ssize_t)sizeof s)
            return 1;
    }
    OSMesaDestroyContext(g.ctx);
    return 0;
}

struct Child {
    pid_t pid = -1;
    int to = -1, from = -1;
};

std::map<u32, Child>& children()
{
    static std::map<u32, Child> c;
    return c;
}

// The child drawing with llvmpipe on this many threads (started on first use).
Child& childFor(u32 threads)
{
    Child& c = children()[threads];
    if (c.pid > 0)
        return c;
    int down[2], up[2];
    if (pipe(down) || pipe(up)) {
        std::perror("pipe");
        std::exit(1);
    }
    c.pid = fork();
    if (c.pid == 0) {
        dup2(down[0], 0);
        dup2(up[1], 1);
        close(down[1]);
        close(up[0]);
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        // llvmpipe allocates its bins anew for every frame: keep the C
        // library from handing that memory back to the system each time
        // (which would measure page faults rather than llvmpipe).
        setenv("GLIBC_TUNABLES",
               "glibc.malloc.trim_threshold=1073741824:glibc.malloc.mmap_threshold=33554432:"
               "glibc.malloc.top_pad=268435456",
               1);
        execl("/proc/self/exe", "gx_llvmpipe_bench", "--llvmpipe-child", (char*)nullptr);
        std::perror("exec");
        _exit(1);
    }
    close(down[0]);
    close(up[1]);
    c.to = down[1];
    c.from = up[0];
    return c;
}

void stopChildren()
{
    for (auto& [threads, c] : children()) {
        int zero = 0;
        if (write(c.to, &zero, sizeof zero) < 0)
            std::perror("write");
        close(c.to);
        close(c.from);
        waitpid(c.pid, nullptr, 0);
    }
    children().clear();
}

void BM_Llvmpipe(benchmark::State& state)
{
    int scene = (int)state.range(0);
    u32 threads = state.range(1) ? (u32)state.range(1) : machineThreads();
    Child& c = childFor(threads);
    double cpu = 0;
    for (auto _ : state) {
        double s[2] = {};
        if (write(c.to, &scene, sizeof scene) != (ssize_t)sizeof scene ||
            read(c.from, s, sizeof s) != (ssize_t)sizeof s) {
            state.SkipWithError("the llvmpipe child stopped");
            break;
        }
        state.SetIterationTime(s[0]);
        cpu += s[1];
    }
    state.counters["threads"] = threads;
    state.counters["cpu_ms"] = 1e3 * cpu / (double)std::max<benchmark::IterationCount>(state.iterations(), 1);
}

// Per scene: both sides at one thread, then at all threads; then the
// stand-in's scaling.
void registerAll()
{
    for (int scene : {kTwoStages, kOneStage, kPlainLit, kTerrain}) {
        for (int threads : {1, 0}) {
            benchmark::RegisterBenchmark("BM_Gx", BM_Gx)->Args({scene, threads})->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_Llvmpipe", BM_Llvmpipe)
                ->Args({scene, threads})
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
        for (int threads : {2, 4, 8})
            benchmark::RegisterBenchmark("BM_Gx", BM_Gx)->Args({scene, threads})->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && !std::strcmp(argv[1], "--llvmpipe-child"))
        return childMain();
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopChildren();
    return 0;
}
