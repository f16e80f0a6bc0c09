// Sign-in, the re-authentication sheet, account settings and the provider key.
// English and Spanish side by side; the area's type holds both to the same keys.
import { textOfCode } from "../textForms";

const LOGIN_ERRORS_EN: Record<string, string> = {
  wrong_credentials: "That email and password don't match. Check them and try again.",
  too_many: "Too many attempts. Wait a few minutes and try again.",
  not_confirmed: "Your account isn't confirmed yet. Look for the confirmation email from Corvantis.",
  reset_required: "You need to create a new password before signing in.",
  disabled: "This account is turned off. Please contact Corvantis support.",
  extra_step: "Your account asks for an extra verification this app doesn't support yet. Try Google or Apple.",
  network: "There's no internet connection. Check your network and try again.",
  missing_fields: "Type your email and your password.",
  generic: "We couldn't sign you in. Please try again.",
};

const LOGIN_ERRORS_ES: Record<string, string> = {
  wrong_credentials: "El correo o la contraseña no coinciden. Revísalos e inténtalo otra vez.",
  too_many: "Demasiados intentos. Espera unos minutos y vuelve a intentarlo.",
  not_confirmed: "Tu cuenta aún no está confirmada. Busca el correo de confirmación de Corvantis.",
  reset_required: "Necesitas crear una contraseña nueva antes de entrar.",
  disabled: "Esta cuenta está desactivada. Escribe al soporte de Corvantis.",
  extra_step: "Tu cuenta pide una verificación extra que esta app aún no admite. Prueba con Google o Apple.",
  network: "No hay conexión a internet. Revisa tu red e inténtalo otra vez.",
  missing_fields: "Escribe tu correo y tu contraseña.",
  generic: "No pudimos iniciar sesión. Inténtalo otra vez.",
};

export interface AccountStrings {
  accountTitle: string;
  accountSubtitle: string;
  accountClose: string;
  accountNavProfile: string;
  accountNavProfileHint: string;
  accountNavConfigurations: string;
  accountNavConfigurationsHint: string;
  accountNavThemePreview: string;
  accountNavThemePreviewHint: string;
  accountProfileTitle: string;
  accountProfileLead: string;
  accountConfigurationsTitle: string;
  accountConfigurationsLead: string;
  accountLanguageTitle: string;
  accountLanguageLead: string;
  accountLanguageNote: string;
  accountLanguageEn: string;
  accountLanguageEs: string;
  accountThemeTitle: string;
  accountThemeLead: string;
  accountThemeLight: string;
  accountThemeDark: string;
  accountThemeBubblesTitle: string;
  accountThemeBubblesLead: string;
  accountThemeBubblesGlass: string;
  accountThemeBubblesSolid: string;
  accountThemeSheetTitle: string;
  accountThemeSheetLead: string;
  accountThemeSheetGlass: string;
  accountThemeSheetOff: string;
  accountThemePreviewTitle: string;
  accountThemePreviewHelper: string;
  accountThemeReset: string;
  accountThemeChip: string;
  accountThemeUpload: string;
  accountThemeFondos: string;
  accountThemeDefault: string;
  accountThemeV02: string;
  accountThemeAuth: string;
  accountThemePrism: string;
  accountThemeFluted: string;
  accountApplicationTitle: string;
  accountInstalledVersion: string;
  accountCheckUpdates: string;
  accountCheckingUpdates: string;
  accountUpdateLatest: string;
  accountUpdateFound: string;
  accountUpdateSkipped: string;
  accountSessionTitle: string;
  accountSessionCopy: string;
  accountSignOut: string;
  accountSettingsTitle: string;
  claudeKeyTitle: string;
  claudeKeyLead: string;
  claudeKeyPlaceholder: string;
  claudeKeySave: string;
  claudeKeyValidating: string;
  claudeKeyRemove: string;
  claudeKeySaved: string;
  claudeKeyRemoved: string;
  claudeKeyShape: string;
  claudeKeyStoreFailed: string;
  claudeErrNoKey: string;
  claudeErrInvalidKey: string;
  claudeErrNoPermission: string;
  claudeErrNoCredit: string;
  claudeErrRateLimited: string;
  claudeErrOverloaded: string;
  claudeErrOffline: string;
  claudeErrRefused: string;
  claudeErrTooLarge: string;
  claudeErrFailed: string;
  claudeKeyModels: string;
  claudeKeyConnected: string;
  claudeKeyNotConnected: string;
  claudeKeyTrustStorage: string;
  claudeKeyTrustDirect: string;
  claudeKeyTrustBilling: string;
  claudeKeyVerified: string;
  claudeKeyReplace: string;
  claudeKeyRemoveAsk: string;
  claudeKeyRemoveConfirm: string;
  claudeKeyCancel: string;
  claudeKeyShow: string;
  claudeKeyHide: string;
  claudeKeyGetOne: string;
  claudeKeyOauth: string;
  claudeKeyAdmin: string;
  claudeKeyRejected: string;
  claudeKeyForbidden: string;
  claudeKeyCheckFailed: string;
  claudeKeyAnthropicSaid: string;
  reauthTitle: string;
  reauthLead: string;
  reauthSignOut: string;
  signInEmail: string;
  signInPassword: string;
  signInButton: string;
  signInOr: string;
  signInGoogle: string;
  signInApple: string;
  signInWaitingBrowser: string;
  signInCancel: string;
  signInSocialFailed: string;
  /** Text of a sign-in error code (as the service's sign-in classifier names them); an unknown code gives the empty string. */
  loginError: (code: string) => string;
  loginFailed: string;
  reconnecting: string;
  sessionExpired: string;
  tokenFormTitle: string;
  tokenFormLead: string;
  signingIn: string;
}

export const accountEn: AccountStrings = {
  accountTitle: "Account",
  accountSubtitle: "App settings and session",
  accountClose: "Close",
  accountNavProfile: "Profile",
  accountNavProfileHint: "Photo, assistant, and memory",
  accountNavConfigurations: "Configurations",
  accountNavConfigurationsHint: "Language, updates, and sign out",
  accountNavThemePreview: "Theme Preview",
  accountNavThemePreviewHint: "Wallpapers for Norwenthal",
  accountProfileTitle: "Profile",
  accountProfileLead: "Your photo and how Norwenthal talks to you.",
  accountConfigurationsTitle: "Configurations",
  accountConfigurationsLead: "Language, app updates, and your Corvantis session.",
  accountLanguageTitle: "Language",
  accountLanguageLead: "Choose the language for Norwenthal on this device.",
  accountLanguageNote: "Applies to chat, voice, and actions.",
  accountLanguageEn: "English",
  accountLanguageEs: "Español",
  accountThemeTitle: "Appearance",
  accountThemeLead: "Choose light or dark for the app interface.",
  accountThemeLight: "Light",
  accountThemeDark: "Dark",
  accountThemeBubblesTitle: "Chat bubbles",
  accountThemeBubblesLead: "Glass matches Dark. Solid restores the classic Light chips.",
  accountThemeBubblesGlass: "Glass",
  accountThemeBubblesSolid: "Solid",
  accountThemeSheetTitle: "Chat sheet",
  accountThemeSheetLead: "Glass sits on the wallpaper.",
  accountThemeSheetGlass: "Glass",
  accountThemeSheetOff: "Off",
  accountThemePreviewTitle: "Theme Preview",
  accountThemePreviewHelper: "Choose a wallpaper for Norwenthal.",
  accountThemeReset: "Reset",
  accountThemeChip: "Theme",
  accountThemeUpload: "Upload",
  accountThemeFondos: "Backgrounds",
  accountThemeDefault: "Ember",
  accountThemeV02: "Lagoon",
  accountThemeAuth: "Tide",
  accountThemePrism: "Prism",
  accountThemeFluted: "Fluted glass",
  accountApplicationTitle: "Application",
  accountInstalledVersion: "Installed version:",
  accountCheckUpdates: "Check for updates",
  accountCheckingUpdates: "Checking…",
  accountUpdateLatest: "You are on the latest version.",
  accountUpdateFound: "Update available — see the prompt.",
  accountUpdateSkipped: "Updates are only available in the installed app.",
  accountSessionTitle: "Session",
  accountSessionCopy: "Sign out of Norwenthal on this device.",
  accountSignOut: "Sign out",
  accountSettingsTitle: "Settings",
  claudeKeyTitle: "Claude with your API key",
  claudeKeyLead: "Use Claude models in Agent with your own Anthropic API key.",
  claudeKeyPlaceholder: "sk-ant-api03-…",
  claudeKeySave: "Save key",
  claudeKeyValidating: "Checking…",
  claudeKeyRemove: "Remove",
  claudeKeySaved: "Key verified and saved.",
  claudeKeyRemoved: "Key removed.",
  claudeKeyShape: "This does not look like an Anthropic API key.",
  claudeKeyStoreFailed: "The key could not be saved on this computer.",
  claudeErrNoKey: "No Anthropic API key is saved. Add one in Account → Configurations.",
  claudeErrInvalidKey: "Anthropic rejected your API key. Check it in Account → Configurations.",
  claudeErrNoPermission: "Your Anthropic key cannot use this model.",
  claudeErrNoCredit: "Your Anthropic account has no credit left.",
  claudeErrRateLimited: "Your Anthropic key hit its rate limit. Try again in a moment.",
  claudeErrOverloaded: "Claude is busy right now. Try again in a moment.",
  claudeErrOffline: "Could not reach Anthropic. Check your connection.",
  claudeErrRefused: "Claude declined to answer this request.",
  claudeErrTooLarge: "This message is too large for Claude. Try fewer or smaller attachments.",
  claudeErrFailed: "Claude could not answer. Try again.",
  claudeKeyModels: "Anthropic · Fable 5.2 · Opus 5.5 · Sonnet 5.5 · Haiku 5.5",
  claudeKeyConnected: "Connected",
  claudeKeyNotConnected: "Not connected",
  claudeKeyTrustStorage: "Encrypted in Windows Credential Manager on this computer.",
  claudeKeyTrustDirect: "Requests go from this computer straight to Anthropic's API, never through Corvantis servers.",
  claudeKeyTrustBilling: "Usage is billed to your Anthropic account.",
  claudeKeyVerified: "Verified with Anthropic",
  claudeKeyReplace: "Replace",
  claudeKeyRemoveAsk: "Claude models will disappear from Agent.",
  claudeKeyRemoveConfirm: "Yes, remove key",
  claudeKeyCancel: "Cancel",
  claudeKeyShow: "Show key",
  claudeKeyHide: "Hide key",
  claudeKeyGetOne: "Create a key in the Anthropic Console",
  claudeKeyOauth: "This is an Anthropic sign-in token, not an API key. Paste a regular API key (sk-ant-api…).",
  claudeKeyAdmin: "This is an Anthropic admin key. Paste a regular API key (sk-ant-api…).",
  claudeKeyRejected: "Anthropic rejected this key (401): it does not exist, was revoked, or was not copied whole. Copy it again from the Console.",
  claudeKeyForbidden: "Anthropic blocked this key (403). Check that its organization and workspace are active.",
  claudeKeyCheckFailed: "Anthropic could not check the key right now. Try again.",
  claudeKeyAnthropicSaid: "Anthropic did not accept the key",
  reauthTitle: "Sign in to keep going",
  reauthLead: "Your Corvantis session ended on the server. Sign in again and this conversation stays right here.",
  reauthSignOut: "Sign out instead",
  signInEmail: "Email",
  signInPassword: "Password",
  signInButton: "Sign in",
  signInOr: "or",
  signInGoogle: "Continue with Google",
  signInApple: "Continue with Apple",
  signInWaitingBrowser: "Waiting for your browser…",
  signInCancel: "Cancel",
  signInSocialFailed: "Sign-in failed. Please try again.",
  loginError: (code) => textOfCode(LOGIN_ERRORS_EN, code),
  loginFailed: "We couldn't sign you in. Please try again.",
  reconnecting: "Reconnecting…",
  sessionExpired: "Couldn't reach Corvantis to verify your session. Check your connection and try again.",
  tokenFormTitle: "Sign in to chat",
  tokenFormLead: "Use your Corvantis account. Your session stays on this computer.",
  signingIn: "Signing in…",
};

export const accountEs: AccountStrings = {
  accountTitle: "Cuenta",
  accountSubtitle: "Ajustes de la app y sesión",
  accountClose: "Cerrar",
  accountNavProfile: "Perfil",
  accountNavProfileHint: "Foto, asistente y memoria",
  accountNavConfigurations: "Configuración",
  accountNavConfigurationsHint: "Idioma, actualizaciones y cerrar sesión",
  accountNavThemePreview: "Vista previa",
  accountNavThemePreviewHint: "Fondos de Norwenthal",
  accountProfileTitle: "Perfil",
  accountProfileLead: "Tu foto y cómo te habla Norwenthal.",
  accountConfigurationsTitle: "Configuración",
  accountConfigurationsLead: "Idioma, actualizaciones de la app y tu sesión de Corvantis.",
  accountLanguageTitle: "Idioma",
  accountLanguageLead: "Elige el idioma de Norwenthal en este equipo.",
  accountLanguageNote: "Aplica al chat, la voz y las acciones.",
  accountLanguageEn: "English",
  accountLanguageEs: "Español",
  accountThemeTitle: "Apariencia",
  accountThemeLead: "Elige claro u oscuro para la interfaz de la app.",
  accountThemeLight: "Claro",
  accountThemeDark: "Oscuro",
  accountThemeBubblesTitle: "Burbujas del chat",
  accountThemeBubblesLead: "Cristal se ve como en Oscuro. Sólidas recupera los chips clásicos de Claro.",
  accountThemeBubblesGlass: "Cristal",
  accountThemeBubblesSolid: "Sólidas",
  accountThemeSheetTitle: "Panel del chat",
  accountThemeSheetLead: "Cristal se apoya en el fondo.",
  accountThemeSheetGlass: "Cristal",
  accountThemeSheetOff: "Sin panel",
  accountThemePreviewTitle: "Vista previa",
  accountThemePreviewHelper: "Elige un fondo para Norwenthal.",
  accountThemeReset: "Restablecer",
  accountThemeChip: "Tema",
  accountThemeUpload: "Subir",
  accountThemeFondos: "Fondos",
  accountThemeDefault: "Brasa",
  accountThemeV02: "Laguna",
  accountThemeAuth: "Marea",
  accountThemePrism: "Prism",
  accountThemeFluted: "Vidrio acanalado",
  accountApplicationTitle: "Aplicación",
  accountInstalledVersion: "Versión instalada:",
  accountCheckUpdates: "Buscar actualizaciones",
  accountCheckingUpdates: "Buscando…",
  accountUpdateLatest: "Tienes la última versión.",
  accountUpdateFound: "Hay una actualización — revisa el aviso.",
  accountUpdateSkipped: "Las actualizaciones solo están en la app instalada.",
  accountSessionTitle: "Sesión",
  accountSessionCopy: "Cierra sesión de Norwenthal en este equipo.",
  accountSignOut: "Cerrar sesión",
  accountSettingsTitle: "Ajustes",
  claudeKeyTitle: "Claude con tu API key",
  claudeKeyLead: "Usa los modelos de Claude en Agent con tu propia API key de Anthropic.",
  claudeKeyPlaceholder: "sk-ant-api03-…",
  claudeKeySave: "Guardar key",
  claudeKeyValidating: "Comprobando…",
  claudeKeyRemove: "Quitar",
  claudeKeySaved: "Key verificada y guardada.",
  claudeKeyRemoved: "Key quitada.",
  claudeKeyShape: "Esto no parece una API key de Anthropic.",
  claudeKeyStoreFailed: "No se pudo guardar la key en este equipo.",
  claudeErrNoKey: "No hay ninguna API key de Anthropic guardada. Añádela en Cuenta → Configuraciones.",
  claudeErrInvalidKey: "Anthropic rechazó tu API key. Revísala en Cuenta → Configuraciones.",
  claudeErrNoPermission: "Tu key de Anthropic no puede usar este modelo.",
  claudeErrNoCredit: "Tu cuenta de Anthropic no tiene crédito.",
  claudeErrRateLimited: "Tu key de Anthropic llegó a su límite. Inténtalo de nuevo en un momento.",
  claudeErrOverloaded: "Claude está ocupado ahora. Inténtalo de nuevo en un momento.",
  claudeErrOffline: "No se pudo conectar con Anthropic. Revisa tu conexión.",
  claudeErrRefused: "Claude no quiso responder a esta petición.",
  claudeErrTooLarge: "Este mensaje es demasiado grande para Claude. Prueba con menos adjuntos o más pequeños.",
  claudeErrFailed: "Claude no pudo responder. Inténtalo de nuevo.",
  claudeKeyModels: "Anthropic · Fable 5.2 · Opus 5.5 · Sonnet 5.5 · Haiku 5.5",
  claudeKeyConnected: "Conectado",
  claudeKeyNotConnected: "Sin conectar",
  claudeKeyTrustStorage: "Cifrada en el Administrador de credenciales de Windows en este equipo.",
  claudeKeyTrustDirect: "Las peticiones van de este equipo directamente a la API de Anthropic, nunca por los servidores de Corvantis.",
  claudeKeyTrustBilling: "El uso se cobra en tu cuenta de Anthropic.",
  claudeKeyVerified: "Verificada con Anthropic",
  claudeKeyReplace: "Reemplazar",
  claudeKeyRemoveAsk: "Los modelos de Claude desaparecerán de Agent.",
  claudeKeyRemoveConfirm: "Sí, quitar key",
  claudeKeyCancel: "Cancelar",
  claudeKeyShow: "Mostrar key",
  claudeKeyHide: "Ocultar key",
  claudeKeyGetOne: "Crea una key en la consola de Anthropic",
  claudeKeyOauth: "Esto es un token de inicio de sesión de Anthropic, no una API key. Pega una API key normal (sk-ant-api…).",
  claudeKeyAdmin: "Esto es una key de administración de Anthropic. Pega una API key normal (sk-ant-api…).",
  claudeKeyRejected: "Anthropic rechazó esta key (401): no existe, se revocó o no se copió completa. Cópiala de nuevo desde la consola.",
  claudeKeyForbidden: "Anthropic bloqueó esta key (403). Revisa que su organización y su workspace estén activos.",
  claudeKeyCheckFailed: "Anthropic no pudo comprobar la key ahora. Inténtalo de nuevo.",
  claudeKeyAnthropicSaid: "Anthropic no aceptó la key",
  reauthTitle: "Vuelve a entrar para seguir",
  reauthLead: "Tu sesión de Corvantis terminó en el servidor. Vuelve a entrar y esta conversación se queda aquí.",
  reauthSignOut: "Mejor cerrar sesión",
  signInEmail: "Correo electrónico",
  signInPassword: "Contraseña",
  signInButton: "Iniciar sesión",
  signInOr: "o",
  signInGoogle: "Continuar con Google",
  signInApple: "Continuar con Apple",
  signInWaitingBrowser: "Esperando tu navegador…",
  signInCancel: "Cancelar",
  signInSocialFailed: "No se pudo iniciar sesión. Inténtalo de nuevo.",
  loginError: (code) => textOfCode(LOGIN_ERRORS_ES, code),
  loginFailed: "No pudimos iniciar sesión. Inténtalo otra vez.",
  reconnecting: "Reconectando…",
  sessionExpired: "No pudimos verificar tu sesión con Corvantis. Revisa tu conexión e inténtalo de nuevo.",
  tokenFormTitle: "Inicia sesión para chatear",
  tokenFormLead: "Usa tu cuenta de Corvantis. Tu sesión se queda en este equipo.",
  signingIn: "Entrando…",
};
