// Text over the wallpaper in the dark theme: the screens and what is checked are in wallpaperContrast.mjs.
import { wallpaperContrastTests } from "./wallpaperContrast.mjs";

wallpaperContrastTests("dark");
