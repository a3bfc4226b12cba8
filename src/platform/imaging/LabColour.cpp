/*
 * Converts L*a*b* colours to sRGB bytes with LittleCMS. The constructor builds a Lab-to-sRGB
 * transform and, for a white point other than D50, a Bradford matrix. convert first moves each
 * colour to D50 through that matrix, then runs the transform over the buffer in pieces.
 */
#include "LabColour.h"

#include "ImageError.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace fw::imaging {

// Owns the LittleCMS transform, freed in the destructor. adapt is set only when the white differs
// from D50.
struct LabToSrgb::Impl {
    cmsHTRANSFORM transform = nullptr;
    bool adapt = false;
    cmsCIEXYZ white{};       ///< the colours' own white, Y = 1
    double toD50[3][3] = {}; ///< Bradford adaptation from `white` to D50, a linear map of XYZ

    ~Impl()
    {
        if (transform)
            cmsDeleteTransform(transform);
    }
};

LabToSrgb::LabToSrgb(double whiteX, double whiteY) : d(std::make_unique<Impl>())
{
    const bool valid = std::isfinite(whiteX) && std::isfinite(whiteY) && whiteX > 0 && whiteY > 0
                       && whiteX + whiteY < 1;
    // A white within 5e-4 of D50 in both x and y skips the adaptation. D65 (0.3127, 0.3290) is
    // adapted. An invalid white leaves adapt off, which means D50.
    if (valid && (std::abs(whiteX - kD50x) > 5e-4 || std::abs(whiteY - kD50y) > 5e-4)) {
        d->adapt = true;
        const cmsCIExyY xyY{whiteX, whiteY, 1.0};
        cmsxyY2XYZ(&d->white, &xyY);
        // The adaptation is linear: its columns are where the unit vectors go.
        const cmsCIEXYZ units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // Adapting the three unit vectors gives the matrix's columns, so convert can apply the
        // adaptation as a plain matrix product.
        for (int c = 0; c < 3; ++c) {
            cmsCIEXYZ adapted;
            if (!cmsAdaptToIlluminant(&adapted, &d->white, cmsD50_XYZ(), &units[c]))
                throw ImageError("cannot adapt the white point of the L*a*b* colours");
            d->toD50[0][c] = adapted.X;
            d->toD50[1][c] = adapted.Y;
            d->toD50[2][c] = adapted.Z;
        }
    }
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Both profiles are closed whether or not the transform was made; only the transform must
    // outlive them.
    if (lab && srgb)
        d->transform = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC,
                                          cmsFLAGS_NOCACHE);
    if (lab)
        cmsCloseProfile(lab);
    if (srgb)
        cmsCloseProfile(srgb);
    if (!d->transform)
        throw ImageError("cannot set up the L*a*b* to sRGB conversion");
}

LabToSrgb::~LabToSrgb() = default;

void LabToSrgb::convert(double* lab, std::uint8_t* bgr, std::size_t count) const
{
    if (d->adapt) {
        for (std::size_t i = 0; i < count; ++i) {
            double* p = lab + 3 * i;
            const cmsCIELab own{p[0], p[1], p[2]};
            cmsCIEXYZ xyz;
            // Each colour goes from Lab to XYZ under its own white, through the matrix, then back
            // to Lab under D50, written over the input.
            cmsLab2XYZ(&d->white, &xyz, &own);
            const double v[3] = {xyz.X, xyz.Y, xyz.Z};
            cmsCIEXYZ adapted;
            adapted.X = d->toD50[0][0] * v[0] + d->toD50[0][1] * v[1] + d->toD50[0][2] * v[2];
            adapted.Y = d->toD50[1][0] * v[0] + d->toD50[1][1] * v[1] + d->toD50[1][2] * v[2];
            adapted.Z = d->toD50[2][0] * v[0] + d->toD50[2][1] * v[1] + d->toD50[2][2] * v[2];
            cmsCIELab d50;
            cmsXYZ2Lab(cmsD50_XYZ(), &d50, &adapted);
            p[0] = d50.L;
            p[1] = d50.a;
            p[2] = d50.b;
        }
    }
    // Rows go through in pieces, as LittleCMS counts pixels in 32 bits.
    constexpr std::size_t kChunk = std::size_t(1) << 20;
    // Each call handles at most 1 << 20 colours, so the count always fits the 32-bit argument.
    for (std::size_t done = 0; done < count; done += kChunk) {
        const std::size_t n = std::min(kChunk, count - done);
        cmsDoTransform(d->transform, lab + 3 * done, bgr + 3 * done, cmsUInt32Number(n));
    }
}

} // namespace fw::imaging
