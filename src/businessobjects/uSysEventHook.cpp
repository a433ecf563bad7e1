/*
 * Decides whether the current login may perform an operation at a security point, and lets a
 * service script change the answer. CanPerformOperationPacked finds the operation's index in the
 * point's definition, asks the security manager about it, then sends the verdict through
 * FireSysEventHook and returns what comes back. Beside this stands a process-wide list of
 * operation names, filled by InitializeSecurityOperations and dropped by
 * FinalizeSecurityOperations; readers share its lock, changes take it alone. The access decision
 * does not depend on that list, which only supplies a name for the path text given to the script.
 */
#include "businessobjects/uSysEventHook.h"

#include <memory>
#include <shared_mutex>
#include <vector>

#include "appservices/uPmLog.h"
#include "backend/iTCPComm.h"
#include "controls/uNCLDlgFunc.h"
#include "persistence/uParams.h"
#include "runtime/iPmObjects.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "runtime/uHelperTObject.h"
#include "scripting/iScripting.h"
#include "sys/system/Lists.h"
#include "sys/system/Strings.h"

// GetOperationName also gives this while the list does not exist, so the text does not tell an
// unknown operation from a list not yet filled.
const Char* const rsUndefinedOperation = u"Nedefinováno";

namespace {

const Char* const rsSecurityPointNotFound = u"SecurityPointNotFound";

// The operations in registration order: five general ones, then the areas'.
const std::pair<TGUID, const char16_t*> kOperations[] = {
    {"{AB5BCECE-839D-492D-B3F8-F4FB32518A85}"_guid, u"Zobrazit"},
    {"{6AABC728-D35A-4DAE-81C7-AE03FB58E6C6}"_guid, u"Použít"},
    {"{92579EC6-85DE-49F4-8F12-FFB99F2B230C}"_guid, u"Provést/zrušit uzávěrku skladu"},
    {"{AA07950C-BF96-4C39-8C0E-D7C2564B4692}"_guid, u"Vystavit"},
    {"{25F710B8-6046-4D09-8D4F-0925F4C9E434}"_guid, u"Zpracovat"},
    {"{651B0F25-D9BE-5B37-A30A-3823F3C2D49B}"_guid, u"Spustit"},
    {"{0D5A4EE5-CDCD-53C8-BAB2-EC266429ECC5}"_guid, u"Opravit"},
    {"{B655CF26-2A2D-579D-A2ED-BFFA50FADE98}"_guid, u"Tisknout"},
    {"{5EAC1599-6D79-5E3E-B0C8-9C73E9829ED5}"_guid, u"Exportovat"},
    {"{0815E14F-4CD2-5EFE-8AE8-06C30A7B2165}"_guid, u"Vymazat"},
    {"{3CB6E385-68C5-5CC3-B8BB-AA0B855783DD}"_guid, u"Přidat"},
    {"{835DABD1-515C-5B74-A5C7-00CC9D633412}"_guid, u"Obnovit"},
    {"{89E85A2B-3B07-506C-A894-B58F133950B1}"_guid, u"Zrušit uzavření"},
    {"{7F257F71-AFAC-590B-B526-99B2BE2BA1FC}"_guid, u"Uzavřít"},
    {"{BEA78E52-5FEB-583E-98A4-E6DAFBCC7DB8}"_guid, u"Generovat"},
    {"{143AE51F-89EE-544D-A0FA-33AB03268B64}"_guid, u"Propojit"},
    {"{D38A654B-C383-5A35-A898-5E43118372B5}"_guid, u"Vymazat z historie"},
    {"{0A9F6373-01C6-5C53-B89F-71614A4621D9}"_guid, u"Přiřadit"},
    {"{7B35C5EB-AD51-5FE6-919F-F7779E709491}"_guid, u"Skupinovat - rozdělit"},
    {"{9B65DCF9-D8AA-5881-8785-FA25414919F9}"_guid, u"Skupinovat - přesunout"},
    {"{BC64BFBB-6DA8-5189-9BFA-2CABEACAFB7A}"_guid, u"Vyrovnat souvztažnou skupinu"},
    {"{1FA81043-2921-51D7-B4CA-09DDEE33E9BB}"_guid, u"Zrušit vyrovnání souvztažné skupiny"},
    {"{28380FAB-5784-5EA6-9FEF-C82AD5DE35BA}"_guid, u"Auditovat"},
    {"{9DFEF740-1088-5F49-B4E0-83ED00350231}"_guid, u"Odauditovat"},
    {"{8051A612-0A50-50BC-BCF1-11803FD7E06C}"_guid, u"Vracet do žádostí"},
    {"{EAB7FF64-BE12-5142-9A29-844CFAB9DDA8}"_guid, u"Zaúčtovat"},
    {"{09021D70-2A81-5277-B560-AA7DCF36B95D}"_guid, u"Zrušit zaúčtování"},
    {"{589E5E81-FBC0-5354-8499-53BB72D8B05A}"_guid, u"Vytvoření platebního příkazu"},
    {"{27AEB2E1-3350-54D8-957A-DDC381EFE962}"_guid, u"Generování žádostí o platební příkazy"},
    {"{8F12DC64-22FE-5BBF-B3AA-9750B54D437A}"_guid, u"Povolit opravu čísla bankovního účtu partnera v průvodci Generování žádostí o platební příkazy"},
    {"{7040FCB3-AC6D-5354-9F56-D5791173BCAC}"_guid, u"Generovat hromadně"},
    {"{6238954D-E3CC-5C32-83C3-9E7CA877F944}"_guid, u"Přeúčtovat"},
    {"{CACD6589-155F-5CB1-B538-1DF32DF07AFD}"_guid, u"Vytvořit revizi"},
    {"{6A698B5B-0762-5BCE-A213-F6ADE9658020}"_guid, u"Prohlížet a tisknout revize"},
    {"{F5FC0569-C7F3-5573-97A3-997D5BC9AE6D}"_guid, u"Změnit popis revize"},
    {"{099C5F84-6BB0-5D65-8737-EEB903C46193}"_guid, u"Vymazat revizi"},
    {"{BB6B054C-C608-58F6-9C86-BAC7FAC21677}"_guid, u"Odstranit zdrojové kódy"},
    {"{1FB58F01-4213-5B57-8D2A-E1C5CF20B485}"_guid, u"Exportovat balíčky skriptů"},
    {"{338EA1FB-3BC7-59AE-8AF9-4F17081FA983}"_guid, u"Zkompilovat skript"},
    {"{8C87B182-F94C-5A9E-ACCA-A4945E222605}"_guid, u"Připojit / odpojit vychystávací pozici"},
    {"{AB4B7E88-8B3F-574E-A083-F8680AEEE99A}"_guid, u"Exportovat B2B"},
    {"{2B816693-FD8C-525D-BB76-233F00FB2E9D}"_guid, u"Importovat B2B"},
    {"{2B605FFE-2B08-56BB-A354-48F8901A6CD6}"_guid, u"Expertní import"},
    {"{49411C0E-370F-5F3F-B1F2-27E7CB6F97C3}"_guid, u"Schválit"},
    {"{EAF696C6-7F47-50FA-B5A9-0A8D5875C0CF}"_guid, u"Zrušit schválení"},
    {"{D0CAF1B9-D42F-58AD-9B06-4B91BE214C8C}"_guid, u"Zobrazit zdroje"},
    {"{7407B84F-7403-54FE-B993-F2891784A986}"_guid, u"Zobrazit finanční plán"},
    {"{C27A0831-8F12-53F8-B2E5-9E2F50E0C71E}"_guid, u"Měnit finanční plán"},
    {"{A6B72125-32C9-5AB8-9CD0-A135D0F981E6}"_guid, u"Zobrazit kontrolní body"},
    {"{36A040E9-46F6-54D8-96BC-9471D21519D1}"_guid, u"Připojit přílohy"},
    {"{3F01B96B-8AC1-5F9C-B38C-BA9601CC4FFF}"_guid, u"Odpojit přílohy"},
    {"{26A474C9-DFC6-566B-98F4-18606A2BCD1B}"_guid, u"Fakturovat"},
    {"{778689AE-3A09-585F-8487-E9400D2209C5}"_guid, u"Měnit počátky účtů v jakémkoliv období"},
    {"{5BE2A945-27E6-53BA-B85D-3D05C76C420D}"_guid, u"Měnit vyrobené množství"},
    {"{05C8FF48-3B01-5B2B-A393-613B4C537632}"_guid, u"Vykonat"},
    {"{5C79C43D-2DFB-538E-9035-D1CBE3CE506A}"_guid, u"Meta informace"},
    {"{909A482B-F92C-5730-A0E3-FE992735C1B5}"_guid, u"App screen"},
    {"{3D755616-41AB-588F-AA6E-5D1CD96ECC6F}"_guid, u"Nastavení"},
    {"{2549939F-B7E0-5A0D-AC5D-40C51418ACD3}"_guid, u"Open API dokumentace"},
    {"{0A9FC28C-3CE2-5611-9718-0C5717915694}"_guid, u"Ostrel dokumentace"},
    {"{42B2FCE7-DD87-5ADF-92EB-DB5B63A0D9C3}"_guid, u"Získat informace o aktuálním uživateli"},
    {"{F6C609F6-AB8A-5C94-8920-900053E9746D}"_guid, u"Vystavit přihlašovací token"},
    {"{86EF51FA-B580-5EF0-A06A-AC17F9C223CA}"_guid, u"Obnovit přihlašovací token"},
    {"{EF1C985D-D740-574F-BA72-B653DFD45C25}"_guid, u"Změnit přihlašovací údaje"},
    {"{5BBEC566-5E6B-550D-A18F-438A903D4FB9}"_guid, u"Získat dynsql definice"},
    {"{E845B74A-24AD-57FB-9852-00EFF0CEC351}"_guid, u"Vykonat dynsql"},
    {"{00E4524F-6A69-5917-92A6-AFD98AF47083}"_guid, u"Použít importovací manažer"},
    {"{9ECB66D7-B6C8-5B9B-9789-2448B44D8612}"_guid, u"Získat uptime serveru"},
    {"{2F43BF21-11B6-5B7B-B3C4-5AC95294E8C4}"_guid, u"Získat informace z poolu"},
    {"{61030F54-F34B-5474-A8E0-F7AA71556709}"_guid, u"Vyprázdnit pool"},
    {"{D6171621-F1A8-56B9-B7D3-E9EA4F1B5088}"_guid, u"Použít sessions"},
    {"{34BACA52-7EF5-5203-B202-2AA18B8F37E9}"_guid, u"Získat"},
    {"{9BCB78D2-91C7-5493-8B54-DF31FB2B0F3D}"_guid, u"Zahájit"},
    {"{64FB3C81-1041-5CB8-BF1D-850E3488F826}"_guid, u"Zrušit"},
    {"{DB1657DF-86E8-5369-B0A7-23958575D58F}"_guid, u"Ukončit"},
    {"{F6FF2AC2-DDB0-5E39-8064-CC09431D854B}"_guid, u"Vynulovat skutečný počet"},
    {"{2007CEA1-1E70-5CE9-99AC-98665C665C5C}"_guid, u"Opravovat řádky"},
    {"{20FC20E6-F9AD-52BA-A46E-DAD58DBBCB39}"_guid, u"Souhrnně zaúčtovat"},
    {"{C168C90C-C0FC-518B-812C-8A41A6945BB1}"_guid, u"Generování kurzových rozdílů"},
    {"{9BD7B05F-2F4F-523A-94FB-AEA3CA8CC252}"_guid, u"Přidat cenu"},
    {"{2AF96117-DB25-51FF-B326-7A921390C67C}"_guid, u"Vymazat cenu"},
    {"{588108BF-B508-5FDA-B38C-452611520087}"_guid, u"Akceptovat změnu ceny"},
    {"{BEA4D77C-715D-5666-B1AE-665B67924098}"_guid, u"Měnit cenu"},
    {"{6A724350-BD0F-5E81-9FCF-A4C369685DBF}"_guid, u"Měnit nabízení všem"},
    {"{53813096-559F-5C72-A36C-0D068C03B560}"_guid, u"Nastavit e-banking"},
    {"{0D6181E8-43E4-5219-A89F-9AB1E748DE9D}"_guid, u"Odeslat plat.příkaz e-bankingem"},
    {"{06209300-AB64-5F25-B702-C4D5D8AD0BE5}"_guid, u"Přijmout bank.výpis e-bankingem"},
    {"{1B3DB926-E2D6-582B-8D44-E9CA169847F1}"_guid, u"Zobrazení souvislostí"},
    {"{4E38E4F1-86AF-581E-9D4A-A6DFBD045196}"_guid, u"Použít funkci SQLSelect/PmSQLSelect"},
    {"{A5A2605D-7E87-5FF3-9597-AAC18C0A0698}"_guid, u"Vidět nákupní ceny"},
    {"{EC779669-3CCC-54A6-95DC-654BEFAB07CF}"_guid, u"Modifikovat definovatelné panely"},
    {"{C514B726-C989-444B-92BF-7F56C291AE8F}"_guid, u"Kopírovat seznam do schránky / exportovat seznam"},
    {"{6A17B9B0-B6A9-51F5-ACA5-250AB468F18E}"_guid, u"Modifikovat pojmenované masky pro formátování desetin. čísel"},
    {"{9A592BB7-762C-52DC-9BC6-CA3B860173C9}"_guid, u"Opravovat dodavatele"},
    {"{05ECBB73-2D13-50BD-AABC-24F8D2A65553}"_guid, u"Opravovat odběratele"},
    {"{80A09A6B-5CA3-5FCF-B8B4-8A9C15EED58D}"_guid, u"Opravovat náhrady"},
    {"{9B3E862A-11EA-5D4F-B5E4-ACCA5901A232}"_guid, u"Import"},
    {"{BD67DECF-ACC9-5D67-9A12-A14266973621}"_guid, u"Měnit prodejní a nákupní cenu na dokladech"},
    {"{60859164-B9BA-53AD-A024-90BF547A8965}"_guid, u"Měnit nastavení slev na dokladech"},
    {"{5CC73A58-94C4-5B98-9860-C2FC44AA8704}"_guid, u"Slučovat a osamostatňovat firmy"},
    {"{C252C58C-3513-5544-B978-08F85273AF92}"_guid, u"Opravit zásadně"},
    {"{5241D5B4-067A-5EC4-A9BE-FB975D75C787}"_guid, u"Opravit drobně"},
    {"{02B04057-4EC5-50B6-A51C-E2FE9FE81D99}"_guid, u"Editace historie položek"},
    {"{0BB70672-5F27-504F-A098-0976862BD63E}"_guid, u"Vystavit dlužníkům po splatnosti"},
    {"{13DA2D9C-6AF3-554C-963D-215287ECD6BC}"_guid, u"Aktualizovat splátky"},
    {"{E956CEF2-E5EB-5E8A-BBFE-21CA8F4AE898}"_guid, u"Vytvářet a rušit globální a sdílené definice omezení"},
    {"{1C428CBF-78A8-5592-B8F5-EC674EF86838}"_guid, u"Na záložce Omezení dovolit pouze jednoduchý režim (Méně funkcí)"},
    {"{06EC69B3-17CE-5211-AD2E-D6AC32E05212}"_guid, u"Na záložce Omezení dovolit export a import definic"},
    {"{FC1E5AEE-A6DF-549B-BF58-93741980295A}"_guid, u"Na záložce Omezení moci zobrazit statistiky použití"},
    {"{2B554795-ACF2-5313-835C-5C8BE394971D}"_guid, u"Použít funkci SQLUpdate"},
    {"{2B191AE4-A474-552B-8100-20B706C70DF3}"_guid, u"Čerpat nezaplacené Zálohové listy"},
    {"{BC9AD29C-6A3E-52DE-87DA-E2D9CAF9509A}"_guid, u"Kopírovat data uživatelských položek"},
    {"{5C6AD2EA-3B28-5379-A40E-82CDA00A8409}"_guid, u"Vidět osobní údaje zaměstnanců"},
    {"{E99B5EF1-523C-5975-BDB1-0B8BDAF6AEBD}"_guid, u"Modifikovat seznam sloupců"},
    {"{3FCE02AD-347F-5C7F-B555-8B19ECE9F0EB}"_guid, u"Vytvářet a rušit globální definice sloupců"},
    {"{07FD988C-0329-528D-8E13-70710D6570C3}"_guid, u"Měnit formátování systémových sloupců"},
    {"{69BCDCEE-B84C-5EB3-8E61-F830B7D410D2}"_guid, u"Termíny - měnit vše"},
    {"{D5939626-A37D-5912-B157-CE7CCD887998}"_guid, u"Termíny - měnit nerealizované"},
    {"{8B7E595E-FE37-5F97-8E22-7566018FB343}"_guid, u"Termíny - měnit datum reálného termínu"},
    {"{514D5103-1617-5888-A85F-EF492BC0A522}"_guid, u"Měnit umístění skladové karty ve skl. menu"},
    {"{F4CFFD05-2E8C-575F-B7A0-4FBB5C6FD34D}"_guid, u"Měnit umístění firmy v CRM zařazení"},
    {"{F434D720-7CA6-5274-A588-A67ABAC7F940}"_guid, u"Měnit umístění osoby v CRM zařazení"},
    {"{9AAE36F1-841A-5ED1-95A6-E2A9BDA53FFC}"_guid, u"Měnit příznak Vyřízeno"},
    {"{B7B26C43-1351-5104-8DD5-B2A0D98271D3}"_guid, u"Přidat akční cenu"},
    {"{0951F8AE-C942-56A1-92F3-DC14E785267C}"_guid, u"Vymazat akční cenu"},
    {"{CCE3BEE4-116A-5E62-B3A7-8AB7C0980B40}"_guid, u"Měnit akční cenu"},
    {"{5534C636-B888-5113-A088-34A6BEF84CB5}"_guid, u"Předávat uživatelská nastavení"},
    {"{60FD262C-B73C-578E-BBD3-7694276CA21D}"_guid, u"Měnit lokální nastavení tolerance"},
    {"{56890335-517D-5E82-A365-4028DA3343AD}"_guid, u"Měnit kredit"},
    {"{567E320D-60D6-5AFF-9920-821B502F4F90}"_guid, u"Prolomit uzamčení dokumentu"},
    {"{D6E404F1-E259-50C9-9D9F-FFA24E6DE36A}"_guid, u"Upravovat variantní vst.formuláře (kromě globálních a variant)"},
    {"{C9894724-31BE-53E9-9936-09003567F7C6}"_guid, u"Plný přístup k definicím variantních vst.formulářů"},
    {"{300972F7-F0BB-5252-9580-614D76052D65}"_guid, u"Přepínat aktuální variantu variantních vst.formulářů"},
    {"{6AB5838A-79CB-5F43-8E96-5F4D91083D46}"_guid, u"Mazat schválené doklady"},
    {"{75A20CC0-5D34-5F77-B64D-BBB3BAAD9518}"_guid, u"Zadávat hodnocení (používá se z modulu SCM)"},
    {"{FE364CFB-AD1B-5A14-A77C-D195C80538D7}"_guid, u"Umožnit editovat rezervace"},
    {"{4843DEFC-E09B-572C-81BB-2EC918031BBA}"_guid, u"Zobrazit všechny obrázky, včetně už přiřazených"},
    {"{610E71AA-7467-557C-971D-6E85C03EE38D}"_guid, u"Provádět kontrolu nespolehlivých plátců v číselníku firem"},
    {"{AF917FE0-CE79-53A2-92EC-262E4C9C5082}"_guid, u"Zadávat požadavky přes zákaznický portál"},
    {"{35C0A530-E596-553F-84FC-4F9872B7C27B}"_guid, u"Nesmí zadávat požadavky na Ostrel Helpdesk"},
    {"{4FD60D92-4010-5783-AE3A-89992DF08A31}"_guid, u"Měnit příznak zařazení do EET na dokladech"},
    {"{DA13C862-F7B9-5C72-AF64-8DC435C99AF7}"_guid, u"Vracet párovací skupinu do účetní skupiny"},
    {"{2C6DAE8A-7B83-50A6-A715-6696534EE5E7}"_guid, u"Měnit symbol párovací skupiny"},
    {"{BDAAB089-634C-5374-BF50-D19BBAEAB7A3}"_guid, u"Změna účtů na IBAN"},
    {"{2F107487-4590-5723-A5BE-1706A60188F9}"_guid, u"Doplnění párovacích znaků pro saldokontní deník"},
    {"{9CB4B41C-9096-518C-8AFC-946C35C8A9CE}"_guid, u"Doplnění párovacích znaků pro saldokontní deník"},
    {"{B8A970FE-2080-5C87-8988-0C4029051B88}"_guid, u"Vyhrazovat uživatele na nepoužitém čísle"},
    {"{BF90BB22-4BF7-59A9-B90B-50A65C5E5C05}"_guid, u"Vyhrazovat uživatele na nepoužitém čísle"},
    {"{F7D275A4-5D74-5EB2-98D8-15B6C54B3FEB}"_guid, u"Hromadný výběr firem pro generování povolení ke zpracování dat"},
    {"{155CAD2A-BB54-5CFC-959F-FE5C5D595BCA}"_guid, u"Hromadný výběr osob pro generování povolení ke zpracování dat"},
    {"{4FD86011-BDEC-55EB-9E10-3A7525B69830}"_guid, u"(Procesní řízení) Při opravě umožnit změnu zodpovědné role a osoby"},
    {"{F4C508B1-5625-5775-9C17-0CB135B63759}"_guid, u"(Procesní řízení) Opravovat doklad mimo zodpovědnost"},
    {"{F48D4BAB-BBEB-55CA-8E3A-292A34D4C49C}"_guid, u"Umožnit hromadné změny Právního subjektu"},
    {"{410FA54B-0824-5BB5-ADCF-7C45923BC8DB}"_guid, u"Umožnit hromadné změny \"Zaměstnanec/Pracovník\""},
    {"{75CE6B2E-0008-52EB-895F-30571AD948A6}"_guid, u"Nastavit vyloučení z upomínek"},
    {"{16627E1F-3F6B-585E-B0E2-7FD765BAD2A9}"_guid, u"Nastavit vyloučení z upomínek o vyšší hodnotu, než je výchozí"},
    {"{346E2908-0A52-5990-BA4B-AD6510C798EC}"_guid, u"Zpracovat práva subjektů"},
    {"{6EA54909-C436-52E4-96F6-ECAC8DDEFBC7}"_guid, u"Automatické vyrovnání plateb dokladu a použití funkce \"Doplatit\""},
    {"{8C43E2E4-596D-5E30-88C0-21411344D40E}"_guid, u"Hromadně předvyplnit zjištěný počet"},
    {"{1EBC4693-1EB6-5F56-8FD2-3511CE6D6608}"_guid, u"Hromadně vynulovat zjištěný počet"},
    {"{D0E92E81-1885-5F34-8A41-AD7D1E4DB552}"_guid, u"Povolit změnu příznaku Hlavní jednotka"},
    {"{2763202A-B8C3-500E-A494-BE66FE34FBB6}"_guid, u"Zařadit do evidence"},
    {"{87560619-9DEF-5F2E-80DF-C4C60B2A357D}"_guid, u"Zpět do pořízení"},
    {"{1E4F044F-066E-5DFD-8AF8-72737A76DADD}"_guid, u"Vyřadit z evidence"},
    {"{1BE1D034-E930-51A9-823B-487A0E8F7CFE}"_guid, u"Zpět do evidence"},
    {"{D89DAAF2-3131-5755-88CA-1CA52AB2B608}"_guid, u"Přepočíst odpis"},
    {"{0DDAB0C1-F2A7-5604-BFD1-D30A9253A9D3}"_guid, u"Přepočítat všechny odpisy"},
    {"{28E063C9-C525-5A85-874D-C79D6D2A7A3C}"_guid, u"Nové přerušení odpisu"},
    {"{534677E9-BDE1-5D4F-A652-503347D5A338}"_guid, u"Oprava přerušení odpisu"},
    {"{22D4FDAC-2C3F-5616-9241-7A326775D5EB}"_guid, u"Smazání přerušení odpisu"},
    {"{AF5F2AE2-E1D5-59E0-ADB3-6097946DB322}"_guid, u"Změna zatržení editace daňových odpisů"},
    {"{358B854D-3FF0-59F7-A490-4795155FACF5}"_guid, u"Změna zatržení editace účetních odpisů"},
    {"{62F1F41C-BB65-535D-AC8E-09D27E7064DF}"_guid, u"Operace změn odpisových skupin"},
    {"{DA94B057-CACA-52BD-AAF9-6A2B522BC8A1}"_guid, u"Oprava způsobu rovnoměrného odpisování DNM"},
    {"{4008FE80-47A2-5398-B15F-DA5C413FC22E}"_guid, u"Doplnění chybějících období na zaúčtované odpisy"},
    {"{B39016CF-1967-57FD-A759-F812D7EB6458}"_guid, u"Povolení editace příznaku o zachování délky daň.odepisování po zvýšení vstupní ceny při zrychleném odpisování i po provedené změně ceny bez ohledu na zaúč.odpisů"},
    {"{369B23ED-C8A6-5A55-A52B-E917EB7316BE}"_guid, u"Povolení změny daňové odpisové skupiny a procenta navýšení odpisu v prvním roce v případě zaúčtovaných odpisů"},
    {"{165E7C20-F2AD-512B-81EA-BF7EDE38F753}"_guid, u"Povolení přerušit / zrušit přerušení daňových odpisů v případě zaúčtovaných odpisů"},
    {"{1CBA8D3D-58CB-5F01-B03B-CCF038F4C477}"_guid, u"Spustit kasu"},
    {"{158933CA-9BCD-54D1-B08B-BC56446ADD4E}"_guid, u"Generovat mzdová období"},
    {"{DAFE60C9-6ADA-5F0C-8410-B3B0FDECD49D}"_guid, u"Vypočítat průměry"},
    {"{71395C87-0D7B-58C1-BB87-0C6815B027F7}"_guid, u"Vypočítat roční zúčtování z ML"},
    {"{ECB53707-153D-52AE-95DA-275BF7437C12}"_guid, u"Přenést roční zúčtování do ML"},
    {"{D3173444-CD3B-553C-BE5A-811F76BCE5C2}"_guid, u"Generovat mzdové listy"},
    {"{49A30C19-80C6-53CB-96C8-EDADC31751C2}"_guid, u"Výpočet mzdových listů"},
    {"{D4D5E8C6-94D8-56B0-9FF7-8B5429922797}"_guid, u"Inicializovat mzdové období"},
    {"{C5ACC256-2039-5228-873F-BEDEB18B51FC}"_guid, u"Uzavřít mzdové období"},
    {"{12D2D3EB-AAF6-56B2-AEB6-D1F95841896F}"_guid, u"Otevřít zpětně mzdové období"},
    {"{41F26629-172A-50EE-977D-5F4C9E6D1253}"_guid, u"Otevřít zpětně starší mzdové období"},
    {"{2CB130CD-E341-5BF7-94AB-4FC7F446F071}"_guid, u"Definovat převodní vztahy"},
    {"{4F6CD7C5-ACDD-5ADF-9903-2280AC00C5E9}"_guid, u"Otevření agendy plat.příkazů"},
    {"{7D6E8ECE-7C2D-5B6B-B87E-011ECD26850F}"_guid, u"Povolit změnu nastavení zadávání ND zpětně"},
    {"{09C798FA-55DA-5B37-BC21-9A1F4C778244}"_guid, u"Povolit zadávání ND zpětně"},
    {"{F5D09DC3-975D-51B4-A9DD-E3259664D83B}"_guid, u"Vypočítat doklad ELDP"},
    {"{D1E087E2-4207-5998-9390-43622E8B81DA}"_guid, u"Vypočítat roční zúčtování z ML"},
    {"{3A3433E7-3790-51EF-9835-F2513755555F}"_guid, u"Přenést roční zúčtování do ML"},
    {"{2DB2AD14-3F61-56E1-9D0D-9EA48C69EC1E}"_guid, u"Zadávat práci jiných"},
    {"{CD0F691A-AC8A-5FB4-A0B2-8A0884D08AFC}"_guid, u"Schválit"},
    {"{BAB1B4C9-B074-5EF7-8EA5-7FBBECAFB120}"_guid, u"Hromadná záměna dílu"},
    {"{4F789909-589F-5032-A88B-9BBEC585EE78}"_guid, u"Schválit výrobní kapacity"},
    {"{6D7B1EB7-A9B2-5775-BD0D-601FFBEDA8FF}"_guid, u"Schválit kooperace"},
    {"{62E74A68-E4D1-5895-A4A6-8E2981545D46}"_guid, u"Schválit zajištění materiálu"},
    {"{3329A514-AA70-5B3A-AB3D-80A5BBE00E3E}"_guid, u"Schválit finanční zajištění"},
    {"{5987AED6-8641-5E8F-AF9C-025463EBC852}"_guid, u"Editovat normu"},
    {"{4EFF8E45-57A3-5333-B157-E5E2AB0598F4}"_guid, u"Vytvořit Výrobní příkaz"},
    {"{5F2B64E1-8123-5ED9-8F1D-59C6A50EE97D}"_guid, u"Možnost změny režijní sazby"},
    {"{82B6D415-BB48-5714-8480-DD3E604ABFC5}"_guid, u"Spustit výrobní příkaz"},
    {"{444E3716-F1EF-5384-A317-52E63E7261C4}"_guid, u"Ukončit výrobní příkaz"},
    {"{F2091019-DB1C-58B9-AD36-742578A91020}"_guid, u"Zadat datum ukončení výrobního příkazu"},
    {"{6F5AECBE-4C58-5EAA-A668-50FBA9B11BF9}"_guid, u"Rezervovat materiál"},
    {"{18A66561-924A-519D-B7A9-4BAE02FB4803}"_guid, u"Vydat materiál"},
    {"{8AA140C5-3936-53E9-8F45-26D9D83027E0}"_guid, u"Poskládat MIX"},
    {"{80D2CC00-2163-55EC-995A-8BCE0D0C97D3}"_guid, u"Nahradit čímkoliv - výdej materiálu"},
    {"{D71124CC-74A2-555D-B09D-7FBF7B9F6A42}"_guid, u"Vidět všechny běžící operace"},
    {"{CA04CBD4-626A-5BEB-9474-3CBA4C080474}"_guid, u"Provést kontrolu"},
    {"{E20109A2-ABC5-501E-B4A7-9CD0C8D77E55}"_guid, u"Přijmout na sklad"},
    {"{D1AB01F7-5793-5E0A-AE3D-E0224725D662}"_guid, u"Zadat datum příjmu v."},
    {"{DDACA527-0345-5AFA-8910-F1E400BC79A0}"_guid, u"Změnit skladovou kartu výrobku"},
    {"{78D99695-FE7C-5F88-9724-5D686FCD6E40}"_guid, u"Generovat Souhrnné pracovní lístky"},
    {"{44730CB8-2FDA-5249-96D4-8242D992BE25}"_guid, u"Demontovat komponenty"},
    {"{12113107-F0AD-5FB0-BF6F-8869F1B299BE}"_guid, u"Vidět kalkulace"},
    {"{D62E6F4A-C5DC-524E-9529-920861EFEF2C}"_guid, u"Odvézt"},
    {"{F5F0547D-D46F-5BF1-8FF9-DC2EB1684A80}"_guid, u"Přivézt"},
    {"{209AF680-EA77-55D0-849A-88F6C16A40AD}"_guid, u"Generovat požadavek"},
    {"{D4AAD07E-8EA3-5943-8D93-A81108CF8FEA}"_guid, u"Nahradit čímkoliv - rezervace"},
    {"{08ABAEC8-2D8D-5B7C-8905-9A4D91B02B30}"_guid, u"Editovat technologický postup"},
    {"{A3A0D4F3-C9BB-5613-9564-A4CCCF12ADC9}"_guid, u"Editovat datum odvezení a přivezení"},
    {"{84E76828-CF3F-5068-9387-AB992E5D6BB6}"_guid, u"Ocenit poddimenzovaný výdej"},
    {"{2ADDB2B4-C58E-583C-B1D7-677401E9A70A}"_guid, u"Ocenit poddimenzovaný Pracovní lístek"},
    {"{A618180C-DC68-5DC7-8645-E851390A0C8F}"_guid, u"Rozšířená oprava"},
    {"{CE098308-DF69-5AA7-AFAC-F20B15A27B7B}"_guid, u"Celkové přecenění všech výrobků VP"},
    {"{A16D1AA3-CAD5-5A99-9869-50007D17DCFE}"_guid, u"Hromadně posouvat závislé operace"},
    {"{EF4CE9C8-6010-5A5A-BE35-A3F407AD73C5}"_guid, u"Potvrdit dílenský úkon"},
    {"{7D644BC5-E762-5EAA-A991-5D44C25E2689}"_guid, u"Vytvářet a rušit globální definice časového plánu"},
    {"{B922AC91-CCCD-5D6D-9848-8BD3F1BF96F3}"_guid, u"Spustit kampaň"},
    {"{9E0E70CF-3522-555A-9107-888C946DA863}"_guid, u"Vyhrazovat uživatele na nepoužitém čísle"},
    {"{FE70215C-9945-515F-9429-49A4F66ADF74}"_guid, u"Zrušit odeslání"},
    {"{77629CB4-FD45-58DB-8006-951B418F0827}"_guid, u"Opravovat odeslané doklady uzávěrky pošty"},
    {"{752C7A47-BEE3-5657-B4AF-0D2005C0E3EF}"_guid, u"Prolomit uzamčení stránky"},
    {"{10DF4DB3-9B25-5479-AA49-AC61ABC91B81}"_guid, u"Ovládání automatizačního serveru"},
    {"{ED42AE72-04C4-5D54-95C3-1F381A4328B8}"_guid, u"Zařadit do fronty"},
    {"{71464C5D-A765-54ED-94E6-AA35501421D5}"_guid, u"Naplánovat úlohu"},
    {"{5AE8D881-E772-5A42-AB56-5198732D0EF6}"_guid, u"Vyskladnit z pozic určených pro zmetky a rozbité zboží"},
    {"{890CB4E8-B66A-533F-BE38-AD5C67B08C42}"_guid, u"Přepočítat stav TM a nádrže"},
    {"{A24BD9E2-5F13-5C88-9EA6-651866BFA078}"_guid, u"Zobrazovat a editovat Oslovené dodavatele"},
    {"{CF2748A2-9DFC-5852-9B86-39C72E7FC99B}"_guid, u"Vybrat neschváleného dodavatele"},
    {"{6EF2A682-24FA-51F0-B836-5B54DC29D452}"_guid, u"Uzavřít a zrušit uzavření"},
    {"{1E9363EF-CC43-53FC-B570-3F657B7A058B}"_guid, u"Spočítat plán"},
    {"{CC4DAA20-6175-535F-ACDB-FAFE2320A57B}"_guid, u"Vytvářet a rušit globální definice kapacitního plánu"},
    {"{A48A8446-1B2A-5818-96A6-F0DCB1ED3F45}"_guid, u"Vytvářet hlavní variantu"},
    {"{CE4640BB-D41F-579A-8584-3D758BC08EA0}"_guid, u"Odemykat varianty jiných uživatelů"},
    {"{6B2AAFD6-20AA-5086-8903-AFC142954A1F}"_guid, u"Vytvářet nové montážní listy"},
    {"{0C204ECF-FA46-5E8D-A63C-7E5ACE93C579}"_guid, u"Pracovat se zálohami"},
    {"{DFF3F5CF-2FBD-5989-B5F9-BA5EBD26A7F0}"_guid, u"Uzavřít servisní list"},
    {"{0301F65A-2742-59D9-B7AC-F7C36A8870B0}"_guid, u"Zrušit uzavření serv.listu"},
    {"{DAF6E009-6604-5DA1-B591-582D6A5E14E2}"_guid, u"Fakturovat servisní list"},
    {"{43D9ADD2-FEE1-5AE0-ABD3-0666EDA8CF71}"_guid, u"Povolit změny v ukončeném servisním listu"},
    {"{B11855D3-C743-568C-A2FC-620E94D5D055}"_guid, u"Povolit vydávat předmět zpět klientovi"},
    {"{4B370F05-EEB5-550F-B982-436CD5512F84}"_guid, u"Zobrazit výnosově-nákladovou bilanci servisního listu"},
    {"{50F550B3-7E3F-58AE-8F31-ED0D875FDBFB}"_guid, u"Povolit změnu data konce záruky při uzavření serv.listu."},
    {"{A1F8BFAD-FABD-587E-8221-0308527343A6}"_guid, u"Povolit opravu ukončeného montážního listu"},
    {"{07103817-7243-5947-BEBA-9513932D88F4}"_guid, u"Výdej materiálu"},
    {"{CEF3318A-B26E-545E-832D-0BF50190AC3E}"_guid, u"Výdej kooperací"},
    {"{E4123B92-4A29-5D00-B49B-B007B8EDB263}"_guid, u"Povolit zadání řádků s odkazem na nepersonální role (zařízení)"},
    {"{B05EED09-91F0-5107-A8A0-2564A7A51754}"_guid, u"Povolit zadání textových neskladových řádků"},
    {"{1CAB0419-6C10-5F52-80F7-F7EFFA6609DE}"_guid, u"Povolit mazání dokladů na výdej materiálu a vratek"},
    {"{0784E3AE-1218-55A3-AD12-80C5679288C6}"_guid, u"Povolit vracet zbylý materiál (vystavovat vratky zpět do skladu)"},
    {"{E5A43694-4DCE-5490-93FF-0A95A10DEAB6}"_guid, u"Zobrazovat nákladovou (skladovou) cenu materiálu"},
    {"{8B18AB53-B771-5C6A-BEDA-5067166E5595}"_guid, u"Zobrazovat bilanci přidané hodnoty (doporučeno jen pro vedení)"},
    {"{52F717A0-78FE-57EB-8845-24B0385966EF}"_guid, u"Umožnit editaci příznaku přefakturace"},
    {"{DDAA0D4F-E92A-52A8-95AB-B23E750F8BE7}"_guid, u"Vždy editovat příznak přefakturace v řádcích (doporučeno jen pro vedení)"},
    {"{33685BD3-13BF-5CAF-87CA-49F3BFD522AC}"_guid, u"Vyskladnit"},
    {"{45084056-6466-5922-BB85-20323C5F2EFF}"_guid, u"Objednat"},
    {"{60FCA14A-3930-5654-AFB8-BD30F7BE71A3}"_guid, u"Přijmout na sklad"},
    {"{069563C3-5CAC-5431-8866-E8FD0815572F}"_guid, u"Synchronizovat pracovníky"},
};
// An entry added or dropped by accident stops the build; a wanted change must change the number
// too. The order matters as well, because InitializeSecurityOperations copies it and OperationAt
// hands the entries out by index. The GUID is the identity, not the name: "Schválit" and "Přijmout
// na sklad" each stand here twice under different GUIDs.
static_assert(std::size(kOperations) == 275);

// Packed GUID and name, looked up by the packed text without regard to case.
std::shared_mutex gCatalogueLock;
// Null before InitializeSecurityOperations and after FinalizeSecurityOperations, so the functions
// that read it test it once they hold the lock. A vector keeps the registration order that
// OperationAt exposes; the price is a linear search, 275 comparisons for an unknown key in a
// freshly filled list.
std::unique_ptr<std::vector<std::pair<String, String>>> gCatalogue;

// Gives the first match or end(), which the caller must test. The caller holds gCatalogueLock for
// as long as it uses the iterator, exclusively if it changes the entry, because an append or erase
// elsewhere would invalidate it. No lock is taken here, since std::shared_mutex is not recursive.
std::vector<std::pair<String, String>>::iterator Find(std::vector<std::pair<String, String>>& list, const String& key) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (SameText(it->first, key)) return it;
  return list.end();
}

// Fails as GetSecurityPoint does, by exception and not by a null result, so callers use the point
// straight away. CanPerformOperationPacked does its own lookup instead, because there a missing
// point is an answer and not an error.
IPtr<IPmSecurityPoint> PointOf(const IPtr<IPmContext>& AContext, const String& APackedPoint) {
  return GetSecurityPoint(AContext->GetCentralCache()->GetSecurityDefinitionManager(), ZOZGuid::UnpackEx(APackedPoint));
}

// Keeps the reason for a refusal, as the caller of the check gets only a boolean. Both handlers
// that turn an exception into a refusal call it; a plain denial by the security manager leaves no
// entry here.
void LogCheckError(const String& APackedPoint, const TGUID& AOperation, const String& AMessage) {
  CFxLog::Log(SysLog(), llWarning,
              u"CanPerformOperation " + APackedPoint + u" " + ZOZGuid::Pack(AOperation) + u": " + AMessage);
}

}  // namespace

// Builds a fresh list from kOperations and puts it in place of the current one. A second call
// therefore discards whatever SetOperationName changed and returns to the 275 built-in entries.
void InitializeSecurityOperations() {
  auto list = std::make_unique<std::vector<std::pair<String, String>>>();
  list->reserve(std::size(kOperations));
  // The lookups pack their GUID with the same function; another text form here would make them
  // miss.
  for (const auto& [guid, name] : kOperations) list->emplace_back(ZOZGuid::Pack(guid), name);
  // Taken only when the new list is complete, so readers do not wait for the packing and cannot
  // see a half-filled list.
  std::unique_lock guard(gCatalogueLock);
  gCatalogue = std::move(list);
}

// The name functions may still be called afterwards: GetOperationName gives the undefined text,
// OperationCount gives 0, SetOperationName does nothing and OperationAt raises an index error.
void FinalizeSecurityOperations() {
  std::unique_lock guard(gCatalogueLock);
  gCatalogue.reset();
}

// An unknown GUID is no error but yields the undefined text, so GetSecurityOperationPath can still
// build a path for an operation without a name.
String GetOperationName(const TGUID& AOperation) {
  std::shared_lock guard(gCatalogueLock);
  if (!gCatalogue) return rsUndefinedOperation;
  auto it = Find(*gCatalogue, ZOZGuid::Pack(AOperation));
  // The returned String is made before the guard is destroyed, so a concurrent SetOperationName
  // cannot change or erase the entry during the copy.
  return it == gCatalogue->end() ? String(rsUndefinedOperation) : it->second;
}

// Adds, renames or removes, depending on the name and on whether the key is there: an empty name
// removes, any other replaces or appends. The change lasts until the list is next initialized or
// finalized. A name set while there is no list is not kept for later.
void SetOperationName(const TGUID& AOperation, const String& AName) {
  // Held from the search to the change. With a separate lock for each, two threads could both miss
  // the same new key and append it twice.
  std::unique_lock guard(gCatalogueLock);
  if (!gCatalogue) return;
  const String key = ZOZGuid::Pack(AOperation);
  auto it = Find(*gCatalogue, key);
  if (AName.empty()) {
    // Later entries move down one place: with 275 entries, removing index 5 makes the old index 6
    // the new 5 and leaves 274. A key that is not there is passed over quietly.
    if (it != gCatalogue->end()) gCatalogue->erase(it);
  } else if (it != gCatalogue->end()) {
    it->second = AName;
  } else {
    // New operations go to the end, so existing indexes stay as they are; on a freshly filled list
    // the new one gets index 275 and the count becomes 276.
    gCatalogue->emplace_back(key, AName);
  }
}

// Holds only for the moment of the call, as the lock is released on return. The result 0 covers
// both an empty list and a missing one.
Integer OperationCount() {
  std::shared_lock guard(gCatalogueLock);
  return gCatalogue ? static_cast<Integer>(gCatalogue->size()) : 0;
}

// Lets a caller walk the operations in list order. An index is a position, not an identity: a
// removal between two calls shifts the entries behind it, so keep the GUID when the same operation
// must be found again.
std::pair<TGUID, String> OperationAt(Integer AIndex) {
  std::shared_lock guard(gCatalogueLock);
  // The null test comes first because it guards the calls of size(). With 275 entries, 274 passes
  // while 275 and -1 raise. The next line indexes without a check and relies on
  // RaiseListIndexError not returning.
  if (!gCatalogue || AIndex < 0 || AIndex >= static_cast<Integer>(gCatalogue->size())) RaiseListIndexError(AIndex);
  const auto& [key, name] = (*gCatalogue)[AIndex];
  // Both names refer into the list, so the pair is made from them while the guard is held. Only
  // the packed text is stored, hence the GUID is unpacked again.
  return {ZOZGuid::Unpack(key), name};
}

// Gives a point or throws, and the type of the exception carries meaning: a null answer from the
// manager becomes PmHiddenError, an exception from it becomes PmError. CanPerformOperationPacked
// lets the first pass as unguarded and refuses on the second, so merging the two types would
// change who gets access.
IPtr<IPmSecurityPoint> GetSecurityPoint(const IPtr<IPmSecurityDefinitionManager>& ADefinitionManager,
                                        const TGUID& APoint) {
  IPtr<IPmSecurityPoint> point;
  try {
    point = ADefinitionManager->GetPoint(ZOZGuid::Pack(APoint));
  } catch (const Exception& e) {
    throw PmError::ConvertTo(e, 3105, rsSecurityPointNotFound, esFatal);
  } catch (const std::exception& e) {
    // Standard exceptions outside the Exception family get the same number and text, so callers
    // meet one kind of error for a failed read; their own message is not carried over.
    throw PmError(3105, rsSecurityPointNotFound, esFatal);
  }
  // Stands behind the try block, because inside it the handlers above could catch this error and
  // convert it, and the difference between a missing and an unreadable point would be lost.
  if (!point) throw PmHiddenError(3105, rsSecurityPointNotFound, esFatal);
  return point;
}

// Errors of the lookup reach the caller, including the one for a point without a definition, which
// CanPerformOperationPacked treats as unguarded. A negative result means that the point does not
// list the operation, as the check below reads the same call.
Integer GetSecurityOperationIndex(const IPtr<IPmContext>& AContext, const String& APackedPoint,
                                  const TGUID& AOperation) {
  return PointOf(AContext, APackedPoint)->GetOperationID(AOperation);
}

// Joins group, point and operation name, so that an operation named "Zobrazit" at point P in group
// G gives "G->P->Zobrazit". An operation without a name ends in the undefined text instead.
String GetSecurityOperationPath(const IPtr<IPmContext>& AContext, const String& APackedPoint,
                                const TGUID& AOperation) {
  try {
    IPtr<IPmSecurityPoint> point = PointOf(AContext, APackedPoint);
    return point->Get_GroupName() + u"->" + point->Get_Name() + u"->" + GetOperationName(AOperation);
  } catch (...) {
    // The path only informs, so a failure to build it must not stop the check.
    // CanPerformOperationPacked asks for it even when the point is missing or could not be read,
    // and the hook then receives an empty text.
    return String();
  }
}

// Takes an operation at index 2 of its point through these steps: index becomes 2, the security
// manager is asked with the mask for 2, its answer goes into element 1 of params, and the result
// is read from there after the hook ran. For an operation that the point does not list, the index
// is negative, the manager is not asked and the hook starts from true. The context must not be
// null.
bool CanPerformOperationPacked(const IPtr<IPmContext>& AContext, const String& APackedPoint,
                               const TGUID& AOperation) {
  // Step 1: the operation's place in the point's list. A point the definitions do not have, or
  // an operation it does not list, guards nothing; a point that could not be read grants nothing.
  bool allowed = true;
  // Keeps this value when there is no such point, which then counts the same as an operation the
  // point does not list: the security manager is skipped and allowed stays true.
  Integer index = -1;
  try {
    // Fetched inside the outer try, so that a failure to get the manager or to unpack the point
    // also refuses. Outside it, the exception would leave the function and the hook would not be
    // asked.
    const IPtr<IPmSecurityDefinitionManager> definitions = AContext->GetCentralCache()->GetSecurityDefinitionManager();
    const TGUID pointID = ZOZGuid::UnpackEx(APackedPoint);
    IPtr<IPmSecurityPoint> point;
    // The inner handler takes only the answer that no such point exists; other exceptions go on to
    // the outer handlers. Widening it would leave point null after a failed read and so grant
    // access.
    try {
      point = GetSecurityPoint(definitions, pointID);
    } catch (const PmHiddenError&) {  // only the nil point; a raising manager comes as PmError
    }
    if (point) index = point->GetOperationID(AOperation);
  } catch (const ETCPDisconnected&) {  // a lost connection ends the session, not just this check
    // Handlers are tried in order, so this one must stay ahead of the one for Exception, which
    // would otherwise be able to log the lost connection as a mere refusal.
    throw;
  } catch (const Exception& e) {
    LogCheckError(APackedPoint, AOperation, e.Message());
    // Needed because allowed starts as true. It also skips the question to the security manager
    // below, as no index was read.
    allowed = false;
  }
  // Index 0 is a real operation, hence the test for >= 0. Two cases pass by: an error above, with
  // allowed already false, and nothing to guard, with allowed still true and a negative index.
  if (allowed && index >= 0) {
    try {
      // The login comes from the company cache, while the security manager belongs to the central
      // one. Reading it inside the try means that a login that cannot be read refuses too.
      const String login = AContext->GetCompanyCache()->GetLoginID();
      // The manager is asked with a mask and not with a position, so the index is converted first;
      // the bare index would ask about the wrong operation.
      allowed = AContext->GetCentralCache()->GetSecurityManager()->PointAccessCheck(
          login, APackedPoint, static_cast<Integer>(IndexToBitMask(index)));
    } catch (const ETCPDisconnected&) {  // as above; any other failure refuses
      throw;
    } catch (const Exception& e) {
      LogCheckError(APackedPoint, AOperation, e.Message());
      allowed = false;
    }
  }
  // The hook has the last word either way.
  Variant params = Variant::ArrayOf({Variant(ZOZGuid::Pack(AOperation)), Variant(allowed),
                               Variant(GetSecurityOperationPath(AContext, APackedPoint, AOperation))});
  // The same variable carries the verdict in and out. If the check refused and the script sets the
  // flag to true, the function returns true, and the reverse holds as well. An exception that
  // comes out of the hook is not caught here and reaches the caller.
  FireSysEventHook(AContext, cCanPerformOperationHook, params);
  // Counted from 0, element 1 is the flag between the operation and the path. This index and the
  // order in the array above must change together.
  return params.GetElement({1}).AsBoolean();
}

bool CanPerformOperation(const IPtr<IPmContext>& AContext, const TGUID& APoint, const TGUID& AOperation) {
  // Both entry points share one check this way, so a rule changed in the packed variant holds for
  // GUID callers too.
  return CanPerformOperationPacked(AContext, ZOZGuid::Pack(APoint), AOperation);
}

// Runs the routine AEventName of one fixed service script and leaves in AParams what the script
// made of them. For the permission check, [operation, true, path] becomes [context, operation,
// true, path]; if the script sets the flag to false, AParams ends as [operation, false, path]. The
// script therefore finds each parameter one place later than the caller does.
void FireSysEventHook(const IPtr<IPmContext>& AContext, const String& AEventName, Variant& AParams) {
  PM_ASSERT(AContext, u"uSysEventHook: no context");
  // AParams stays as it was, so with scripting off CanPerformOperationPacked returns its own
  // verdict. The assert stands before this line, so a missing context shows up here too.
  if (!CFxScripting::IsEnabled()) return;
  IPtr<IPmScriptingEngine> engine = AContext->GetCentralCache()->GetScriptEngine();
  // The script receives the context as a script instance it does not own.
  Variant context = ToARCScriptingInstance(AsIntf<IPmInstance>(AContext)->GetInstance(), [](TObject*) {});
  // Works on a separate array, which gets the context as its first element; the delete at the end
  // relies on that position.
  Variant array = CFxVariant::InsertIntoArray(AParams, context);
  const String script = ZOZGuid::Pack(cSysEventHookScript);
  // Having no such script is a normal state and not an error: the array is then left alone and the
  // parameters come back with their values unchanged.
  if (engine->IsAvailableScript(skService, script)) engine->Run1(skService, script, AEventName, array);
  // Takes the context off again whether or not a script ran; without this, callers would read
  // every element one place off. If the run throws, this line is not reached and the caller's
  // parameters are not replaced.
  AParams = CFxVariant::DeleteFirstFromArray(array);
}

// The number holds only the address and no reference, so it does not keep the object alive.
NativeInt PointerToNativeInt(const void* APointer) { return reinterpret_cast<NativeInt>(APointer); }

// Collects the enumerated items: EnumData must be the TInterfaceList that receives them, and each
// call appends one, so the list keeps the order of the enumeration.
void TPmSecurityEnumFunc::SecurityEnumFunc(const IPtr<IPmSecurityCommon>& INTF, const IPtr<IInterface>& EnumData) {
  auto* list = dynamic_cast<TInterfaceList*>(EnumData.get());
  // The cast also gives null when EnumData itself is null, so both a missing and a wrong target
  // end here, before the list is used.
  if (!list) RaiseInvalidCast();
  list->Add(IPtr<IInterface>(INTF.get()));
}
