export const PRODUCT_NAME = "Corvantis";
export const APP_VERSION = "0.1.49";
