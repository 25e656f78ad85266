// Q_SkeletonData::Load, whole in memory and as a stream, then every clip
// played and posed by Q_SkeletonAnimator, as a model does.
#include <vector>

#include "FuzzSupport.h"
#include "Q_SkeletonAnimator.h"
#include "Q_SkeletonData.h"
#include "Q_SkeletonManager.h"

// Loads the same file twice, first through a 64-byte scratch buffer into a skeleton whose result
// is ignored, then through the animator, whose clips are played only if that load succeeds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Q_String path = FuzzInputFile(data, size);
    Q_SkeletonManager manager;
    manager.Init();
    std::vector<uint8_t> scratch(64);
    {
        const FuzzAllocationLimit limit(16 * size + (1u << 16));
        Q_SkeletonData streamed;
        streamed.Load(path, scratch.data(), uint32_t(scratch.size()));
        Q_SkeletonAnimator animator;
        Q_SkeletonRef reference;
        reference.fileName = path;
        reference.manager = &manager;
        if (animator.Load(reference)) {
            const uint32_t clips = animator.GetSkeleton()->GetClipCount();
            animator.SetCrossFade(0.25f, 1);
            for (uint32_t c = 0; c < clips && c < 8; ++c) {
                // The two low bits of c drive the last two arguments, so clips 0 to 3 cover all
                // four on/off pairs.
                animator.SetPrimaryClip(int32_t(c), 0, 0, 0, 0, c & 1, c & 2);
                animator.PlayBoth(0, 1);
                for (uint32_t tick : {1u, 250u, 1000u, 100000u})
                    animator.UpdateBoth(tick);
                animator.SetPosition(0.5f, 1);
                // Counts down from the last clip as c counts up: with 10 clips, c = 0 to 7 gives 9
                // to 2, never negative because c < clips.
                animator.SetSecondaryClip(int32_t(clips - 1 - c), 100, 0, 0, 0, 1, 0);
                animator.PlaySecondary(100, 0);
                animator.UpdateSecondary(5000);
            }
            animator.Release();
        }
    }
    manager.Shutdown();
    return 0;
}
